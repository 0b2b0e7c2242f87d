// The sound of a race scene as built from a shipped track: what each part of the scene is
// given to play, and what actually comes out of OpenAL while racing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/sound_library.h"
#include "audio/sound_manager.h"
#include "content/content.h"
#include "content/track/track_scene.h"
#include "control/player_control.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/core.h"
#include "engine/platform/prefs.h"
#include "engine/ui/button.h"
#include "harness/game_harness.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicles/car_sounds.h"
#include "vehicles/motorbike_controller.h"
#include "vehicles/surface_manager.h"
#include "vehicles/wheels.h"

namespace {

using namespace engine;
using testing_support::GameHarness;

constexpr int kRate = 44100;

struct Autopilot {
    Autopilot() { control::PlayerControl::autopilot = true; }
    ~Autopilot() { control::PlayerControl::autopilot = false; }
};

bool RaceStarted() {
    return race::RaceManager::instance && race::RaceManager::instance->raceStarted;
}

/// The engine sources of every racer: bikes' and cars'.
std::vector<AudioSource*> EngineSources() {
    std::vector<AudioSource*> out;
    for (race::Statistics* s : race::RaceManager::Racers()) {
        if (auto* bike = s->GetComponent<vehicles::Motorbike_Controller>())
            if (AudioSource* a = bike->engineAudioSource.Get()) out.push_back(a);
        if (auto* car = s->GetComponent<vehicles::CarSounds>())
            if (AudioSource* a = car->engineAudioSource.Get()) out.push_back(a);
    }
    return out;
}

float Rms(const std::vector<float>& s) {
    double sum = 0.0;
    for (float v : s)
        sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

TEST(RaceSound, EveryPartOfTheSceneHasItsSounds) {
    GameHarness game;
    content::RegisterAll();
    Autopilot autopilot;
    game.LoadScene(content::RegisteredTracks().front().name);
    ASSERT_TRUE(game.StepUntil(RaceStarted, 20.0f));
    game.StepSeconds(3.0f);

    audio::SoundManager* sound = audio::SoundManager::instance.Get();
    ASSERT_NE(sound, nullptr);
    const auto& d = sound->defaultSounds;
    for (const auto& clip :
         {d.countdownSound, d.startRaceSound, d.checkpointSound, d.speedTrapSound})
        EXPECT_NE(clip, nullptr);
    EXPECT_EQ(sound->backgroundMusic.size(), 3u);
    ASSERT_NE(sound->bgmAudio.Get(), nullptr);
    EXPECT_TRUE(sound->bgmAudio->isPlaying());

    const auto racers = race::RaceManager::Racers();
    ASSERT_GE(racers.size(), 2u);
    for (race::Statistics* s : racers) {
        SCOPED_TRACE(s->racerDetails.racerName);
        auto* bike = s->GetComponent<vehicles::Motorbike_Controller>();
        ASSERT_NE(bike, nullptr);
        AudioSource* engineSource = bike->engineAudioSource.Get();
        ASSERT_NE(engineSource, nullptr);
        EXPECT_TRUE(engineSource->isPlaying());
        // Riding off the grid, the revs are up.
        EXPECT_GT(engineSource->pitch(), 1.05f);
        EXPECT_NE(bike->nitroSound, nullptr);
        EXPECT_NE(bike->gearShiftSound, nullptr);
        EXPECT_GE(bike->crashSounds.size(), 3u);
        EXPECT_GT(bike->currentGear, 1) << "the gears changed, so the gear sound played";
        for (vehicles::Wheels* w : s->GetComponentsInChildren<vehicles::Wheels>()) {
            AudioSource* skid = w->skidAudioSource.Get();
            ASSERT_NE(skid, nullptr);
            EXPECT_NE(skid->clip(), nullptr) << "the ground under the wheel gives the skid sound";
        }
    }
    // Every engine has the note of its own model.
    const auto& notes = audio::SoundLibrary::Get().engineNotes;
    for (race::Statistics* s : racers) {
        auto* bike = s->GetComponent<vehicles::Motorbike_Controller>();
        EXPECT_NE(std::find(notes.begin(), notes.end(), bike->engineSound), notes.end());
    }

    // The surfaces: rubber on sealed ground, other sounds off it.
    auto* surfaces = FindObjectOfType<vehicles::SurfaceManager>();
    ASSERT_NE(surfaces, nullptr);
    const auto& lib = audio::SoundLibrary::Get();
    for (const auto& surface : surfaces->terrainSurfaceTypes) {
        SCOPED_TRACE(surface.surfaceName);
        EXPECT_EQ(surface.skidSound == lib.skidLoop,
                  surface.surfaceType == vehicles::SurfaceType::OnRoad);
        EXPECT_NE(surface.skidSound, nullptr);
    }

    // A race-screen button clicks.
    GameObject* pause = GameObject::Find("PauseButton");
    ASSERT_NE(pause, nullptr);
    AudioSource* ui = sound->audioSource.Get();
    ASSERT_NE(ui, nullptr);
    EXPECT_FALSE(ui->isPlayingOneShots());
    pause->GetComponent<ui::Button>()->onClick.Invoke();
    EXPECT_TRUE(ui->isPlayingOneShots());
}

// A second of racing, mixed by OpenAL into memory: the engines and the music are both in it,
// each clearly audible over the rest, and the stored master volume scales the whole mix.
TEST(RaceSound, ASecondOfRacingHoldsTheEnginesAndTheMusic) {
    RuntimeOptions options;
    options.loopbackAudio = true;
    GameHarness game(1, options);
    if (AudioSystem::Current()->output() != AudioSystem::Output::Loopback)
        GTEST_SKIP() << "OpenAL loopback rendering is not available here";
    content::RegisterAll();
    Autopilot autopilot;
    game.LoadScene(content::RegisteredTracks().front().name);
    ASSERT_TRUE(game.StepUntil(RaceStarted, 20.0f));
    game.StepSeconds(2.0f);

    audio::SoundManager* sound = audio::SoundManager::instance.Get();
    ASSERT_NE(sound, nullptr);
    AudioSource* music = sound->bgmAudio.Get();
    ASSERT_NE(music, nullptr);
    const std::vector<AudioSource*> engines = EngineSources();
    ASSERT_FALSE(engines.empty());

    // One second of frames, each followed by its share of samples as a sound card takes them,
    // with only the chosen sources heard.
    auto render = [&](const std::vector<AudioSource*>& heard) {
        std::vector<float> out;
        std::vector<float> block;
        for (int frame = 0; frame < 125; ++frame) {
            // Every frame, so crash one-shots that start during the second stay out too.
            for (AudioSource* source : FindObjectsOfType<AudioSource>())
                source->mute = std::find(heard.begin(), heard.end(), source) == heard.end();
            game.Step();
            const int frames = kRate / 125 + (frame % 5 == 0 ? 1 : 0);
            block.assign(static_cast<size_t>(frames) * 2, 0.0f);
            EXPECT_TRUE(AudioSystem::Current()->RenderSamples(block.data(), frames));
            // The first frames after a change carry OpenAL's gain ramp; leave them out.
            if (frame >= 6) out.insert(out.end(), block.begin(), block.end());
        }
        return Rms(out);
    };
    std::vector<AudioSource*> everything = FindObjectsOfType<AudioSource>();
    // Sounds started before the first samples were taken (the countdown, "GO!", the first
    // gear changes) all begin together in the first block: let them ring out first.
    render(everything);
    const float all = render(everything);
    const float musicOnly = render({music});
    const float enginesOnly = render(engines);
    const float rest = render({});
    SCOPED_TRACE(testing::Message() << "all " << all << " music " << musicOnly << " engines "
                                    << enginesOnly << " none " << rest);
    // A crash starting within a frame is heard for that frame only.
    EXPECT_LT(rest, 5e-3f) << "muting works, so what is heard below is the chosen sources";
    EXPECT_GT(musicOnly, 0.02f);
    EXPECT_GT(enginesOnly, 0.03f);
    EXPECT_GT(all, musicOnly);
    EXPECT_GT(all, enginesOnly);
    EXPECT_LT(all, 0.9f) << "the mix stays clear of full scale";

    Prefs::SetFloat("MasterVolume", 0.5f);
    sound->SetVolume();
    const float half = render(everything);
    EXPECT_GT(half, 0.3f * all);
    EXPECT_LT(half, 0.7f * all);
}
}  // namespace
