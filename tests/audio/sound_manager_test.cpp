#include "audio/sound_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/core/core.h"
#include "engine/platform/prefs.h"
#include "harness/game_harness.h"

using namespace engine;
using audio::SoundManager;
using testing_support::GameHarness;

namespace {

// Makes a mono sine clip at 8000 samples a second, so 0.4 s becomes 3200 samples. The result is a
// new clip on each call, which lets tests tell tracks apart by pointer even when they sound alike.
AudioClipPtr Tone(float seconds, float hz = 440.0f) {
    std::vector<float> s(static_cast<size_t>(seconds * 8000.0f));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.3f * std::sin(6.2831853f * hz * static_cast<float>(i) / 8000.0f);
    return AudioClip::Create("tone", s, 1, 8000);
}

struct Race {
    GameHarness game;
    SoundManager* manager = nullptr;
    std::vector<AudioClipPtr> tracks;

    // Prepares the harness and the tracks but no scene; the playback settings come from the
    // arguments of Build. Track i lasts 0.4 + 0.1 * i seconds, and the different lengths make a
    // wrong order show up in the timing too.
    Race(int trackCount, SoundManager::PlayMode mode,
         SoundManager::MusicStart start = SoundManager::MusicStart::Immediate, unsigned seed = 1)
        : game(seed) {
        for (int i = 0; i < trackCount; ++i)
            tracks.push_back(Tone(0.4f + 0.1f * i, 300.0f + 100.0f * i));
    }
    /// Builds the scene; preferences set before this are what the manager reads at creation.
    void Build(SoundManager::PlayMode mode,
               SoundManager::MusicStart start = SoundManager::MusicStart::Immediate) {
        game.BuildScene("Race", [&] {
            GameObject::Create("AudioListener")->AddComponent<AudioListener>();
            auto* go = GameObject::Create("SoundManager");
            go->AddComponent<AudioSource>()->playOnAwake = false;
            manager = go->AddComponent<SoundManager>();
            // The fields are filled inside the build callback, before the step below starts the
            // scene. Set after that step, they would come too late for music that begins with the
            // scene.
            manager->backgroundMusic = tracks;
            manager->playMode = mode;
            manager->musicStart = start;
        });
        game.Step();  // the scene starts
    }
    // Finds the playing track by clip identity, so `tracks` must hold the same pointers that were
    // given to the manager. Gives -1 both when there is no music source and when its clip is not
    // in the list.
    int CurrentTrack() const {
        AudioSource* bgm = manager->bgmAudio.Get();
        if (!bgm) return -1;
        for (size_t i = 0; i < tracks.size(); ++i)
            if (bgm->clip() == tracks[i]) return static_cast<int>(i);
        return -1;
    }
    /// The tracks in the order they start over `seconds`.
    std::vector<int> Sequence(float seconds) {
        std::vector<int> seen;
        // At 125 frames a second, 2.2 s becomes 275 frames.
        int frames = static_cast<int>(seconds * 125.0f);
        for (int f = 0; f < frames; ++f) {
            int t = CurrentTrack();
            AudioSource* bgm = manager->bgmAudio.Get();
            // A start is a frame where the playing time is near zero and lower than a frame ago.
            // With steps of 0.008 s a new track stays under 0.02 s for up to three frames, and the
            // comparison with the last time keeps it from being counted again. Because the time is
            // watched and not the clip, a track that directly follows itself is recorded twice,
            // which the random test relies on.
            if (bgm && bgm->time() < 0.02f && bgm->isPlaying() &&
                (seen.empty() || bgm->time() < lastTime_))
                seen.push_back(t);
            lastTime_ = bgm ? bgm->time() : 0.0f;
            game.Step();
        }
        return seen;
    }

  private:
    float lastTime_ = 1e9f;
};

}  // namespace

TEST(SoundManager, OrderPlaysEveryTrackInTurnThenStartsOver) {
    Race race(3, SoundManager::PlayMode::Order);
    race.Build(SoundManager::PlayMode::Order);
    EXPECT_EQ(SoundManager::instance.Get(), race.manager);
    // Tracks of 0.4, 0.5 and 0.6 s, each starting when the one before has ended.
    std::vector<int> order = race.Sequence(2.2f);
    // Starts fall at about 0, 0.4, 0.9, 1.5 and 1.9 s. The next would come at 2.4 s, after the 2.2
    // s watched, so the list ends with track 1 still playing and both indices below are 1.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(race.manager->lastIndex, 1);
    EXPECT_EQ(race.manager->trackIndex, 1);
    ASSERT_NE(GameObject::Find("Background Music"), nullptr);
    EXPECT_FALSE(race.manager->bgmAudio->loop);
    EXPECT_EQ(race.manager->bgmAudio->spatialBlend, 0.0f);
}

TEST(SoundManager, RandomNeverRepeatsATrackDirectly) {
    for (unsigned seed : {1u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        Race race(2, SoundManager::PlayMode::Random, SoundManager::MusicStart::Immediate, seed);
        // Replaced before Build, so the manager and CurrentTrack share these clips. Two tracks are
        // the strictest case: without direct repeats they must alternate. At 0.3 s each, 3.3 s has
        // room for about eleven starts, and asking for nine leaves slack for frame rounding.
        race.tracks = {Tone(0.3f, 300.0f), Tone(0.3f, 500.0f)};
        race.Build(SoundManager::PlayMode::Random);
        std::vector<int> order = race.Sequence(3.3f);
        ASSERT_GE(order.size(), 9u);
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_NE(order[i], order[i - 1]) << "at " << i;
    }
}

TEST(SoundManager, OneTrackLoopsInEitherMode) {
    for (auto mode : {SoundManager::PlayMode::Order, SoundManager::PlayMode::Random}) {
        Race race(1, mode);
        race.Build(mode);
        AudioSource* bgm = race.manager->bgmAudio.Get();
        ASSERT_NE(bgm, nullptr);
        EXPECT_TRUE(bgm->loop);
        EXPECT_EQ(race.CurrentTrack(), 0);
        race.game.Step(200);  // four times the track's length
        // The same source object is still there, so the repeat comes from the source's own loop
        // flag and not from a new source for each round.
        EXPECT_EQ(race.manager->bgmAudio.Get(), bgm);
        EXPECT_TRUE(bgm->isPlaying());
        EXPECT_GT(bgm->time(), 0.0f);
    }
}

// The race manager starts the music at the countdown or at "GO!"; a time trial never runs the
// countdown, so with BeforeCountdown it stays without music.
TEST(SoundManager, OnlyImmediateMusicStartsWithTheScene) {
    for (auto start :
         {SoundManager::MusicStart::BeforeCountdown, SoundManager::MusicStart::AfterCountdown}) {
        Race race(2, SoundManager::PlayMode::Order);
        race.Build(SoundManager::PlayMode::Order, start);
        // Waits 100 frames, or 0.8 s, so that music that is merely late would be caught as well.
        race.game.Step(100);
        EXPECT_FALSE(race.manager->bgmAudio);
        EXPECT_EQ(GameObject::Find("Background Music"), nullptr);
        race.manager->StartMusic();
        race.game.Step();
        ASSERT_TRUE(race.manager->bgmAudio);
        EXPECT_TRUE(race.manager->bgmAudio->isPlaying());
    }
}

TEST(SoundManager, NoTracksMakeNoMusicSource) {
    Race race(0, SoundManager::PlayMode::Random);
    race.Build(SoundManager::PlayMode::Random);
    // An explicit start must also cope with an empty list; Random is the mode that would otherwise
    // have to pick from nothing.
    race.manager->StartMusic();
    race.game.Step(10);
    EXPECT_FALSE(race.manager->bgmAudio);
    EXPECT_EQ(GameObject::Find("Background Music"), nullptr);
}

TEST(SoundManager, MasterVolumeComesFromThePreferences) {
    struct Case {
        bool stored;
        float value, expected;
    };
    // The first two cases hold the same value and differ only in whether it is stored: a missing
    // preference means full volume, while a stored 0 must stay 0.
    for (const Case& c :
         {Case{false, 0.0f, 1.0f}, Case{true, 0.0f, 0.0f}, Case{true, 0.6f, 0.6f}}) {
        SCOPED_TRACE(c.value);
        Race race(1, SoundManager::PlayMode::Order);
        // Has to come after the harness exists and before Build, since the manager reads the
        // preference when it is created.
        if (c.stored) Prefs::SetFloat("MasterVolume", c.value);
        race.Build(SoundManager::PlayMode::Order);
        EXPECT_FLOAT_EQ(AudioListener::volume(), c.expected);
        // "MasterVolume" 0 mutes the music from its first frame.
        AudioSource* bgm = race.manager->bgmAudio.Get();
        ASSERT_NE(bgm, nullptr);
        // 0.25 is the manager's default music volume, so a stored 0.6 gives 0.25 * 0.6 = 0.15 at
        // the output.
        EXPECT_FLOAT_EQ(AudioSystem::Current()->OutputGain(*bgm), 0.25f * c.expected);
    }
}

// The music and effects levels sit under the global volume: each leaves the other alone.
TEST(SoundManager, MusicAndEffectsLevelsComeFromThePreferences) {
    struct Case {
        float music, effects;
    };
    for (const Case& c : {Case{1.0f, 1.0f}, Case{0.4f, 1.0f}, Case{1.0f, 0.0f}, Case{0.0f, 0.5f},
                          Case{3.0f, -1.0f}}) {
        SCOPED_TRACE(std::to_string(c.music) + " " + std::to_string(c.effects));
        Race race(1, SoundManager::PlayMode::Order);
        Prefs::SetFloat("MasterVolume", 0.8f);
        Prefs::SetFloat("MusicVolume", c.music);
        Prefs::SetFloat("EffectsVolume", c.effects);
        race.Build(SoundManager::PlayMode::Order);
        race.game.Step();
        const float music = std::clamp(c.music, 0.0f, 1.0f);
        const float effects = std::clamp(c.effects, 0.0f, 1.0f);
        EXPECT_FLOAT_EQ(AudioSystem::Current()->OutputGain(*race.manager->bgmAudio),
                        0.25f * music * 0.8f);
        race.manager->PlayClip(Tone(0.5f), Vector3(0, 0, 0), 0.5f, 1.0f);
        AudioSource* shot = GameObject::Find("One shot audio")->GetComponent<AudioSource>();
        EXPECT_FLOAT_EQ(AudioSystem::Current()->OutputGain(*shot), 0.5f * effects * 0.8f);
    }
    // Changed mid-race (the pause screen): applied at once, the global volume untouched.
    Race race(1, SoundManager::PlayMode::Order);
    race.Build(SoundManager::PlayMode::Order);
    AudioListener::SetVolume(0.0f);
    Prefs::SetFloat("MusicVolume", 0.5f);
    Prefs::SetFloat("EffectsVolume", 0.3f);
    race.manager->ApplyLevels();
    race.game.Step();
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    EXPECT_FLOAT_EQ(AudioListener::effectsVolume(), 0.3f);
    EXPECT_FLOAT_EQ(race.manager->bgmAudio->volume(), 0.25f * 0.5f);
}

TEST(SoundManager, PauseAndResumeRestoreTheStoredVolume) {
    Race race(1, SoundManager::PlayMode::Order);
    Prefs::SetFloat("MasterVolume", 0.7f);
    race.Build(SoundManager::PlayMode::Order);
    // Sets up a paused game by hand: time stands still and the listener is muted. The music is
    // expected to keep playing silently, not to stop, so only the volume has to be brought back.
    Time::timeScale = 0.0f;
    AudioListener::SetVolume(0.0f);
    race.game.Step(50);
    EXPECT_TRUE(race.manager->bgmAudio->isPlaying());
    EXPECT_EQ(AudioSystem::Current()->OutputGain(*race.manager->bgmAudio), 0.0f);
    Time::timeScale = 1.0f;
    // Takes the level from the preference again, which is why 0.7 returns although the listener
    // was at 0.
    race.manager->SetVolume();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.7f);
}

TEST(SoundManager, MusicVolumeAppliesEveryFrame) {
    Race race(2, SoundManager::PlayMode::Order);
    race.Build(SoundManager::PlayMode::Order);
    race.game.Step();
    EXPECT_FLOAT_EQ(race.manager->bgmAudio->volume(), 0.25f);
    // A plain field write with no call after it; the next frame alone must carry it to the source.
    race.manager->musicVolume = 0.6f;
    race.game.Step();
    EXPECT_FLOAT_EQ(race.manager->bgmAudio->volume(), 0.6f);
}

TEST(SoundManager, PlayClipLeavesNothingBehindOnceTheClipEnded) {
    Race race(0, SoundManager::PlayMode::Order);
    race.Build(SoundManager::PlayMode::Order);
    race.manager->PlayClip(Tone(0.5f), Vector3(2, 0, 0), 0.8f, 1.0f);
    race.manager->PlayClip(Tone(0.5f), Vector3(0, 0, 4), 0.4f, 2.0f);
    race.manager->PlayClip(nullptr, Vector3(0, 0, 4), 0.4f, 2.0f);
    std::vector<AudioSource*> sources;
    for (auto* s : FindObjectsOfType<AudioSource>())
        if (s->gameObject()->name == "One shot audio") sources.push_back(s);
    // Three calls but two sources: the null clip must not leave an object behind.
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[1]->spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(sources[1]->volume(), 0.4f);
    EXPECT_EQ(sources[1]->minDistance, 2.0f);
    EXPECT_EQ(sources[1]->transform()->position(), Vector3(0, 0, 4));
    EXPECT_TRUE(sources[1]->isPlaying());
    // The listener sits at the origin, 4 units from the source, and the minimum distance is 2. The
    // volume of 0.4 is therefore scaled by 2 / 4, which gives 0.2.
    EXPECT_FLOAT_EQ(AudioSystem::Current()->OutputGain(*sources[1]), 0.2f);
    // Just past the clips' 0.5 s, so a source that lingers much longer than its clip is noticed.
    race.game.StepSeconds(0.52f);
    EXPECT_EQ(GameObject::Find("One shot audio"), nullptr);
    EXPECT_EQ(AudioSystem::Current()->activeVoiceCount(), 0);
}

TEST(SoundManager, InterfaceAndNamedSounds) {
    Race race(0, SoundManager::PlayMode::Order);
    race.Build(SoundManager::PlayMode::Order);
    SoundManager* m = race.manager;
    AudioSource* source = m->audioSource.Get();
    ASSERT_EQ(source, m->GetComponent<AudioSource>());
    AudioSystem* audio = AudioSystem::Current();

    m->PlayDefaultSound(Tone(0.3f));
    EXPECT_TRUE(source->isPlayingOneShots());
    EXPECT_EQ(source->spatialBlend, 0.0f);
    race.game.Step(40);
    EXPECT_FALSE(source->isPlayingOneShots());

    m->additionalGameSounds = {
        {"Button", Tone(0.2f)}, {"Horn", Tone(0.2f)}, {"Button", Tone(0.3f)}};
    m->PlaySound("button", true);  // names are case-sensitive
    EXPECT_EQ(audio->activeVoiceCount(), 0);
    m->PlaySound("Button", false);
    // Both entries called "Button" sound, so a name shared by several sounds plays them all and
    // not just the first.
    EXPECT_EQ(audio->activeVoiceCount(), 2);
    // The flag chooses flat sound when true and positional sound when false. It is written to the
    // one shared source, so each call replaces the blend left by the call before.
    EXPECT_EQ(source->spatialBlend, 1.0f);
    m->PlaySound("Button", true);
    EXPECT_EQ(source->spatialBlend, 0.0f);

    m->PlaySoundAtLocation("Horn", Vector3(10, 0, 0));
    // The blend was 0 after the previous call, so this shows that playing at a location switches
    // the shared source too, although the clip itself sounds from a temporary object.
    EXPECT_EQ(source->spatialBlend, 1.0f);
    GameObject* at = GameObject::Find("One shot audio");
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->transform()->position(), Vector3(10, 0, 0));
    m->PlaySoundAtLocation("Nothing", Vector3(10, 0, 0));
    // 50 frames are 0.4 s, longer than the longest clip here (0.3 s), so every voice has run out.
    // The unknown name above must not have added one.
    race.game.Step(50);
    EXPECT_EQ(GameObject::Find("One shot audio"), nullptr);
    EXPECT_EQ(audio->activeVoiceCount(), 0);
}

TEST(SoundManager, AddsItsOwnSourceAndClearsTheInstanceWhenGone) {
    GameHarness game;
    SoundManager* m = nullptr;
    // No AudioSource is added here, unlike in the fixture, so the manager has to supply its own.
    game.BuildScene("Menu", [&] { m = GameObject::Create("Sound")->AddComponent<SoundManager>(); });
    ASSERT_TRUE(m->audioSource);
    EXPECT_EQ(SoundManager::instance.Get(), m);
    Destroy(m->gameObject());
    // The step lets the destruction finish before the shared instance is read.
    game.Step();
    EXPECT_FALSE(SoundManager::instance);
}
