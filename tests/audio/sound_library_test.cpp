#include "audio/sound_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "audio/sound_manager.h"
#include "engine/core/core.h"
#include "harness/game_harness.h"

using namespace engine;
using audio::SoundLibrary;

namespace {
float Rms(const std::vector<float>& s) {
    double sum = 0.0;
    for (float v : s)
        sum += v * v;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}
}  // namespace

TEST(SoundLibrary, HasEverySoundTheGameUses) {
    const SoundLibrary& lib = SoundLibrary::Get();
    for (const auto& clip :
         {lib.engineLoop, lib.nitroLoop, lib.skidLoop, lib.countdownBeep, lib.startHorn,
          lib.checkpointChime, lib.speedTrapChime, lib.buttonClick})
        ASSERT_NE(clip, nullptr);
    ASSERT_GE(lib.crashes.size(), 3u);
    ASSERT_GE(lib.musicTracks.size(), 3u);
    std::set<std::string> names;
    for (const auto& track : lib.musicTracks) {
        ASSERT_NE(track, nullptr);
        EXPECT_GE(track->length(), 60.0f) << track->name();
        names.insert(track->name());
    }
    EXPECT_EQ(names.size(), lib.musicTracks.size());
    EXPECT_LT(lib.buttonClick->length(), 0.1f);
}

// Balanced: nothing clips, nothing is near-silent, and no sound is much louder than another.
TEST(SoundLibrary, LevelsAreBalancedAndNothingClips) {
    for (const auto& clip : SoundLibrary::Get().All()) {
        SCOPED_TRACE(clip->name());
        std::vector<float> s = clip->GetData();
        float peak = 0.0f;
        size_t atFullScale = 0;
        for (float v : s) {
            peak = std::max(peak, std::abs(v));
            if (std::abs(v) > 0.999f) ++atFullScale;
        }
        EXPECT_LT(peak, 0.99f);
        EXPECT_EQ(atFullScale, 0u);
        float rms = Rms(s);
        EXPECT_GT(rms, 0.12f);
        EXPECT_LT(rms, 0.32f);
    }
}

// The loops play for minutes: the jump from the last sample back to the first must look like
// any other step of the sound, or it clicks once a loop.
TEST(SoundLibrary, LoopsJoinWithoutAClick) {
    const SoundLibrary& lib = SoundLibrary::Get();
    for (const auto& clip : {lib.engineLoop, lib.nitroLoop, lib.skidLoop}) {
        SCOPED_TRACE(clip->name());
        std::vector<float> s = clip->GetData();
        std::vector<float> steps;
        for (size_t i = 1; i < s.size(); ++i)
            steps.push_back(std::abs(s[i] - s[i - 1]));
        std::sort(steps.begin(), steps.end());
        float p999 = steps[steps.size() * 999 / 1000];
        EXPECT_LE(std::abs(s.front() - s.back()), p999);
    }
}

TEST(SoundLibrary, SoundsAreTheSameOnEveryBuild) {
    SoundLibrary again;
    const auto first = SoundLibrary::Get().All();
    const auto second = again.All();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(first[i]->pcm() == second[i]->pcm()) << first[i]->name();
}

// Sounds are made when first needed: building the library makes none, and each one's length,
// known before, is what it has once made.
TEST(SoundLibrary, SoundsAreMadeOnFirstNeedAtTheirStatedLength) {
    SoundLibrary fresh;
    for (const auto& clip : fresh.All())
        EXPECT_FALSE(clip->rendered()) << clip->name();
    for (const auto& clip : fresh.All()) {
        const int frames = clip->samples();
        EXPECT_EQ(clip->pcm().size(), static_cast<size_t>(frames)) << clip->name();
        EXPECT_EQ(clip->samples(), frames);
    }
}

TEST(SoundLibrary, BuildingItDrawsNoGameRandomNumbers) {
    Random::InitState(5);
    int expected = Random::Range(0, 1 << 30);
    Random::InitState(5);
    SoundLibrary::Get();
    EXPECT_EQ(Random::Range(0, 1 << 30), expected);
}

TEST(SoundLibrary, FillsASoundManager) {
    testing_support::GameHarness game;
    audio::SoundManager* m = nullptr;
    game.BuildScene("Race", [&] {
        m = GameObject::Create("Sound")->AddComponent<audio::SoundManager>();
        SoundLibrary::Get().FillSoundManager(*m);
    });
    game.Step();
    const SoundLibrary& lib = SoundLibrary::Get();
    EXPECT_EQ(m->defaultSounds.countdownSound, lib.countdownBeep);
    EXPECT_EQ(m->defaultSounds.startRaceSound, lib.startHorn);
    EXPECT_EQ(m->defaultSounds.checkpointSound, lib.checkpointChime);
    EXPECT_EQ(m->defaultSounds.speedTrapSound, lib.speedTrapChime);
    ASSERT_EQ(m->additionalGameSounds.size(), 1u);
    EXPECT_EQ(m->additionalGameSounds[0].soundName, "Button");
    EXPECT_EQ(m->backgroundMusic.size(), lib.musicTracks.size());
    ASSERT_TRUE(m->bgmAudio);
    EXPECT_TRUE(m->bgmAudio->isPlaying());
}

// Without a sound device nothing is heard, so a race that plays music and sounds makes none of
// them: the silent mixer only needs their lengths.
TEST(SoundLibrary, PlayingWithoutADeviceMakesNoSound) {
    testing_support::GameHarness game;
    SoundLibrary fresh;
    audio::SoundManager* m = nullptr;
    game.BuildScene("Race", [&] {
        m = GameObject::Create("Sound")->AddComponent<audio::SoundManager>();
        fresh.FillSoundManager(*m);
    });
    game.Step();
    ASSERT_TRUE(m->bgmAudio);
    m->PlayDefaultSound(fresh.countdownBeep);
    game.Step(30);
    EXPECT_TRUE(m->bgmAudio->isPlaying());
    EXPECT_GT(m->bgmAudio->time(), 0.0f);
    for (const auto& clip : fresh.All())
        EXPECT_FALSE(clip->rendered()) << clip->name();
}
