#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/core/core.h"
#include "engine/audio/test_clips.h"
#include "harness/game_harness.h"

using namespace engine;
using testing_support::GameHarness;
using testing_support::SineClip;

namespace {

// The harness owns the engine and the scene; the two pointers only refer into it and are valid
// while `game` lives. Listener and speaker both stay at the origin, so a speaker's position is
// also its offset from the listener.
struct Fixture {
    GameHarness game;
    AudioSource* source = nullptr;
    AudioSystem* audio = nullptr;

    explicit Fixture(float clipSeconds = 2.0f) {
        game.BuildScene("Sound", [&] {
            GameObject::Create("Listener")->AddComponent<AudioListener>();
            auto* go = GameObject::Create("Speaker");
            source = go->AddComponent<AudioSource>();
            // Must be off before the build ends, because a source left at its default starts
            // playing when the scene comes up.
            source->playOnAwake = false;
            source->SetClip(SineClip(clipSeconds));
        });
        audio = AudioSystem::Current();
    }
};

}  // namespace

// The other tests built on Fixture count on this output: there, clip time advances by stepped
// frames and not by a device.
TEST(AudioSourceHeadless, RunsOnTheSilentMixer) {
    Fixture f;
    ASSERT_NE(f.audio, nullptr);
    EXPECT_EQ(f.audio->output(), AudioSystem::Output::Silent);
}

// A clip ends after its length of frames whatever the time scale: sound runs on real time.
TEST(AudioSourceHeadless, ClipStopsAtItsEndAtAnyTimeScale) {
    for (float scale : {1.0f, 0.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        Fixture f;
        Time::timeScale = scale;
        f.source->Play();
        EXPECT_TRUE(f.source->isPlaying());
        // 237 frames of 8 ms leave 0.104 s of the 2 s clip, so it must still be playing.
        f.game.Step(237);  // 1.896 s
        EXPECT_TRUE(f.source->isPlaying());
        EXPECT_NEAR(f.source->time(), 1.896f, 0.01f);
        // The total is now 250 frames, exactly the clip's length; the source stops, its time
        // returns to 0 and its voice is given back.
        f.game.Step(13);  // 2.0 s
        EXPECT_FALSE(f.source->isPlaying());
        EXPECT_EQ(f.source->time(), 0.0f);
        EXPECT_EQ(f.audio->activeVoiceCount(), 0);
    }
}

TEST(AudioSourceHeadless, PitchChangesHowFastTheClipRuns) {
    Fixture f;
    f.source->SetPitch(2.0f);
    f.source->Play();
    // 120 frames are 0.96 s of real time, and pitch 2 turns them into 1.92 s of clip.
    f.game.Step(120);  // 0.96 s at double speed
    EXPECT_TRUE(f.source->isPlaying());
    EXPECT_NEAR(f.source->time(), 1.92f, 0.02f);
    // Five more frames make 1.0 s of real time, which uses up the 2 s clip.
    f.game.Step(5);
    EXPECT_FALSE(f.source->isPlaying());
}

TEST(AudioSourceHeadless, LoopingClipWrapsAndKeepsPlaying) {
    Fixture f;
    f.source->loop = true;
    f.source->Play();
    // 625 frames make 5 s; two whole passes take 4 s, which leaves the position at 1.0 s in the
    // third.
    f.game.Step(125 * 5);  // 5 s of a 2 s clip
    EXPECT_TRUE(f.source->isPlaying());
    EXPECT_NEAR(f.source->time(), 1.0f, 0.02f);
    // Turning the loop off lets it run out at the next end.
    f.source->loop = false;
    // One second remains, or 125 frames; the extra frame carries the position past the end even if
    // rounding leaves it slightly short.
    f.game.Step(126);
    EXPECT_FALSE(f.source->isPlaying());
}

// Pausing the game sets time scale 0 and the global volume 0: the music goes on, unheard.
TEST(AudioSourceHeadless, GamePauseSilencesThroughTheGlobalVolumeOnly) {
    Fixture f;
    f.source->loop = true;
    f.source->SetVolume(0.8f);
    f.source->Play();
    f.game.Step(10);
    Time::timeScale = 0.0f;
    AudioListener::SetVolume(0.0f);
    // Taken after the pause is set, so the difference below covers only frames run at time scale
    // 0.
    float before = f.source->time();
    f.game.Step(50);
    EXPECT_TRUE(f.source->isPlaying());
    // 50 frames of 8 ms are 0.4 s, although game time stood still.
    EXPECT_NEAR(f.source->time() - before, 0.4f, 0.01f);
    // The source's own volume is untouched; the global volume enters only in OutputGain, which is
    // why 0.8 comes back once the global volume is 1 again.
    EXPECT_EQ(f.source->volume(), 0.8f);
    EXPECT_EQ(f.audio->OutputGain(*f.source), 0.0f);
    Time::timeScale = 1.0f;
    AudioListener::SetVolume(1.0f);
    EXPECT_FLOAT_EQ(f.audio->OutputGain(*f.source), 0.8f);
}

TEST(AudioSourceHeadless, PauseHoldsTheClipAndUnPauseGoesOn) {
    Fixture f;
    f.source->Play();
    f.game.Step(50);
    f.source->Pause();
    // A paused source reports that it is not playing, yet it keeps its position, unlike one that
    // stopped or ran out.
    EXPECT_FALSE(f.source->isPlaying());
    float held = f.source->time();
    f.game.Step(500);  // longer than the clip
    EXPECT_FLOAT_EQ(f.source->time(), held);
    f.source->UnPause();
    EXPECT_TRUE(f.source->isPlaying());
    f.game.Step(10);
    // 10 frames add 0.08 s to the held position; the 4 s spent paused add nothing.
    EXPECT_NEAR(f.source->time(), held + 0.08f, 0.01f);
    // Play after a pause starts over.
    f.source->Pause();
    f.source->Play();
    EXPECT_TRUE(f.source->isPlaying());
    EXPECT_EQ(f.source->time(), 0.0f);
}

TEST(AudioSourceHeadless, OneShotsOverlapWithoutTouchingTheClip) {
    // The source has its own 1 s clip that is not started at first, so the voices counted here
    // belong to the one-shots.
    Fixture f(1.0f);
    auto shot = SineClip(0.5f, 880.0f);
    f.source->PlayOneShot(shot, 0.5f);
    f.game.Step(25);
    f.source->PlayOneShot(shot);
    // isPlaying speaks for the source's own clip only; one-shots are reported by
    // isPlayingOneShots.
    EXPECT_FALSE(f.source->isPlaying());
    EXPECT_TRUE(f.source->isPlayingOneShots());
    EXPECT_EQ(f.audio->activeVoiceCount(), 2);
    // The first shot is now 65 frames old (0.52 s) and has ended, while the second is 40 frames
    // old (0.32 s).
    f.game.Step(40);  // first one ended at 0.5 s
    EXPECT_EQ(f.audio->activeVoiceCount(), 1);
    // The second shot reaches 70 frames, or 0.56 s, and ends as well.
    f.game.Step(30);
    EXPECT_FALSE(f.source->isPlayingOneShots());
    EXPECT_EQ(f.audio->activeVoiceCount(), 0);

    // Stop ends the one-shots too; a null clip plays nothing.
    f.source->PlayOneShot(shot);
    f.source->PlayOneShot(nullptr);
    f.source->Play();
    // One voice for the one-shot and one for the source's clip; the null clip took none.
    EXPECT_EQ(f.audio->activeVoiceCount(), 2);
    f.source->Stop();
    EXPECT_EQ(f.audio->activeVoiceCount(), 0);
}

TEST(AudioSourceHeadless, PlayClipAtPointRemovesItsSourceWhenTheClipEnds) {
    Fixture f;
    Time::timeScale = 0.0f;  // removal follows the sound, not game time
    GameObject* temp = AudioSource::PlayClipAtPoint(SineClip(0.5f), Vector3(3, 0, 4), 0.7f);
    ASSERT_NE(temp, nullptr);
    // The object destroys itself later, so `temp` must not be read after that; the Ref turns false
    // instead and can still be tested.
    Ref<GameObject> ref(temp);
    EXPECT_EQ(temp->name, "One shot audio");
    auto* source = temp->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->spatialBlend, 1.0f);
    // The point (3, 0, 4) is 5 units from the listener. With a minimum distance of 1 the fade is
    // 1/5, so the gain is 0.7 / 5 = 0.14.
    EXPECT_FLOAT_EQ(f.audio->OutputGain(*source), 0.7f / 5.0f);
    // 60 frames are 0.48 s, just short of the 0.5 s clip; six more make 0.528 s, by when the
    // object is gone.
    f.game.Step(60);
    EXPECT_TRUE(ref);
    f.game.Step(6);
    EXPECT_FALSE(ref);
    EXPECT_EQ(GameObject::Find("One shot audio"), nullptr);
    EXPECT_EQ(AudioSource::PlayClipAtPoint(nullptr, Vec3::zero), nullptr);
}

// The expected gain is a mix by `blend` of 1 and minimum distance / distance, with the distance
// held between the minimum and the maximum. For the last case that is 0.5 * 1 + 0.5 * (1/4) =
// 0.625; for the one beyond the maximum, 80 is held at 20 and gives 1/20 = 0.05.
TEST(AudioSourceHeadless, DistanceFadesPositionalSoundsOnly) {
    struct Case {
        float blend, distance, minD, maxD, expected;
    };
    const Case cases[] = {
        {1.0f, 3.0f, 3.0f, 500.0f, 1.0f},    // within the minimum distance: full volume
        {1.0f, 0.0f, 3.0f, 500.0f, 1.0f},    // on the listener
        {1.0f, 12.0f, 3.0f, 500.0f, 0.25f},  // 4 times as far: a quarter
        {1.0f, 80.0f, 1.0f, 20.0f, 0.05f},   // beyond the maximum distance: no quieter
        {0.0f, 80.0f, 1.0f, 500.0f, 1.0f},   // flat sounds ignore distance
        {0.5f, 4.0f, 1.0f, 500.0f, 0.625f},  // half way between flat and positional
    };
    Fixture f;
    for (const Case& c : cases) {
        f.source->spatialBlend = c.blend;
        f.source->minDistance = c.minD;
        f.source->maxDistance = c.maxD;
        f.source->transform()->SetPosition(Vector3(0, 0, c.distance));
        EXPECT_FLOAT_EQ(f.audio->OutputGain(*f.source), c.expected)
            << "blend " << c.blend << " at " << c.distance;
    }
    // The last case left an audible gain of 0.625, so the zero comes from muting alone.
    f.source->mute = true;
    EXPECT_EQ(f.audio->OutputGain(*f.source), 0.0f);
}

TEST(AudioSourceHeadless, SettersClampAndSameClipKeepsPlaying) {
    Fixture f;
    f.source->SetVolume(-0.3f);
    EXPECT_EQ(f.source->volume(), 0.0f);
    f.source->SetVolume(4.0f);
    EXPECT_EQ(f.source->volume(), 1.0f);
    f.source->SetPitch(9.0f);
    EXPECT_EQ(f.source->pitch(), 3.0f);
    AudioListener::SetVolume(1.7f);
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    AudioListener::SetVolume(-1.0f);
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    // The listener volume is static and was left at 0 by the clamp check.
    AudioListener::SetVolume(1.0f);

    // A wheel re-applies its surface's skid sound every frame; that must not restart it.
    f.source->SetPitch(1.0f);
    f.source->Play();
    // 20 frames are 0.16 s at pitch 1, so a restart would show as a time below 0.1.
    f.game.Step(20);
    f.source->SetClip(f.source->clip());
    EXPECT_TRUE(f.source->isPlaying());
    EXPECT_GT(f.source->time(), 0.1f);
    // A different clip, even from the same generator, stops the source; it does not start the new
    // one.
    f.source->SetClip(SineClip(1.0f));
    EXPECT_FALSE(f.source->isPlaying());
}

TEST(AudioSourceHeadless, PlayOnAwakeDeactivationAndCopies) {
    // Builds its own scene because Fixture turns playOnAwake off, and that start is what is
    // checked here.
    GameHarness game;
    AudioSource* source = nullptr;
    game.BuildScene("Sound", [&] {
        source = GameObject::Create("Engine")->AddComponent<AudioSource>();
        source->SetClip(SineClip(1.0f));
        source->loop = true;
    });
    // The designer's playOnAwake starts it when the scene comes up.
    EXPECT_TRUE(source->isPlaying());

    // The copy takes over the clip and settings and starts by itself, with a voice of its own:
    // stopping it leaves the original playing.
    GameObject* copy = Instantiate(source->gameObject());
    auto* copied = copy->GetComponent<AudioSource>();
    EXPECT_TRUE(copied->isPlaying());
    EXPECT_EQ(AudioSystem::Current()->activeVoiceCount(), 2);
    copied->Stop();
    EXPECT_TRUE(source->isPlaying());

    // A deactivated object falls silent and cannot be played until it is active again.
    source->gameObject()->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    // The refusal is logged with the object's name and leaves no pending start; the later
    // activation plays through playOnAwake.
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(game.log().Contains("Can not play a disabled audio source on 'Engine'"));
    source->gameObject()->SetActive(true);
    EXPECT_TRUE(source->isPlaying());

    Destroy(source->gameObject());
    // Destruction takes effect during the frame, so the voice count is read only after a step.
    game.Step();
    EXPECT_EQ(AudioSystem::Current()->activeVoiceCount(), 0);
}

TEST(AudioListenerHeadless, TheLastEnabledListenerIsHeard) {
    GameHarness game;
    AudioListener *first = nullptr, *second = nullptr;
    AudioSource* source = nullptr;
    game.BuildScene("Sound", [&] {
        first = GameObject::Create("Camera A")->AddComponent<AudioListener>();
        auto* b = GameObject::Create("Camera B");
        b->transform()->SetPosition(Vector3(0, 0, 10));
        second = b->AddComponent<AudioListener>();
        source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
        source->spatialBlend = 1.0f;
        source->transform()->SetPosition(Vector3(0, 0, 10));
    });
    EXPECT_EQ(AudioListener::Active(), second);
    // The second listener stands where the speaker is, so the distance is held at the minimum of 1
    // and the gain is full; heard from the first it would be 10 units away.
    EXPECT_FLOAT_EQ(AudioSystem::Current()->OutputGain(*source), 1.0f);
    // The camera manager destroys extra listeners; the remaining one takes over.
    Destroy(second);
    game.Step();
    EXPECT_EQ(AudioListener::Active(), first);
    // From the origin the speaker is 10 units off, giving 1/10; moved to z = 8 the listener is 2
    // units off, giving 1/2.
    EXPECT_FLOAT_EQ(AudioSystem::Current()->OutputGain(*source), 0.1f);
    // It follows its object.
    first->transform()->SetPosition(Vector3(0, 0, 8));
    EXPECT_FLOAT_EQ(AudioSystem::Current()->OutputGain(*source), 0.5f);
}

// Voices end and stop in any order: those left keep their own clocks, and a voice started
// afterwards gets one of its own.
TEST(AudioSourceHeadless, VoicesEndingOutOfOrderLeaveTheOthersClocks) {
    Fixture f(3.0f);
    AudioSource* shortOne = GameObject::Create("Short")->AddComponent<AudioSource>();
    AudioSource* middle = GameObject::Create("Middle")->AddComponent<AudioSource>();
    shortOne->SetClip(SineClip(1.0f));
    middle->SetClip(SineClip(2.0f));
    f.source->Play();
    shortOne->Play();
    f.game.Step(25);  // 0.2 s
    middle->Play();
    f.game.Step(125);  // 1.2 s: the short one, started second, has ended
    EXPECT_FALSE(shortOne->isPlaying());
    EXPECT_NEAR(f.source->time(), 1.2f, 0.01f);
    EXPECT_NEAR(middle->time(), 1.0f, 0.01f);
    f.source->Stop();  // the first one stopped by hand
    shortOne->SetClip(SineClip(1.5f));
    shortOne->Play();
    f.game.Step(50);  // 1.6 s
    EXPECT_FALSE(f.source->isPlaying());
    EXPECT_NEAR(middle->time(), 1.4f, 0.01f);
    EXPECT_NEAR(shortOne->time(), 0.4f, 0.01f);
    EXPECT_EQ(f.audio->activeVoiceCount(), 2);
    f.game.Step(75);  // 2.2 s: the middle one ends before the one started after it
    EXPECT_FALSE(middle->isPlaying());
    EXPECT_TRUE(shortOne->isPlaying());
    EXPECT_NEAR(shortOne->time(), 1.0f, 0.01f);
}
