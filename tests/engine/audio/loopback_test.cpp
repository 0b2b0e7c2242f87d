// What actually comes out of OpenAL, rendered into memory: no sound card needed.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/test_clips.h"
#include "engine/core/core.h"

using namespace engine;
using testing_support::SineClip;

namespace {

// Used for the mixer and for the clips alike, so one clip sample is one output frame at pitch 1. A
// 441 Hz tone then has a period of exactly 100 frames.
constexpr int kRate = 44100;

// One stereo recording split by channel. Both vectors have the same length, which the loops rely
// on when they index `right` by the size of `left`.
struct Rendered {
    std::vector<float> left, right;
    /// Root mean square of both channels together.
    float Rms() const {
        // The squares of both channels are summed but divided by the frame count, so two equal
        // channels give sqrt(2) times the level of one. The tests compare only ratios of this
        // value, where that factor cancels. The divisor is at least 1, so an empty recording gives
        // 0.
        double sum = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
            sum += left[i] * left[i] + right[i] * right[i];
        return static_cast<float>(std::sqrt(sum / std::max<size_t>(1, left.size())));
    }
    float Peak() const {
        float peak = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
        return peak;
    }
    // Works on the channel passed in and divides by its own sample count, so left and right can be
    // compared directly.
    float ChannelRms(const std::vector<float>& c) const {
        double sum = 0.0;
        for (float s : c)
            sum += s * s;
        return static_cast<float>(std::sqrt(sum / std::max<size_t>(1, c.size())));
    }
    /// Frequency from upward zero crossings of the left channel.
    float Frequency() const {
        // Each period crosses upward once. Half a second of 441 Hz holds about 220 crossings, and
        // 220 * 44100 / 22050 = 440; one crossing more or less shifts the result by 2 Hz, which
        // the 5 Hz tolerance allows for.
        int crossings = 0;
        for (size_t i = 1; i < left.size(); ++i)
            if (left[i - 1] < 0.0f && left[i] >= 0.0f) ++crossings;
        return static_cast<float>(crossings) * kRate / static_cast<float>(left.size());
    }
};

// Gives each test a fresh engine whose audio system renders on request. Where that output cannot
// be had, SetUp skips the test before a scene is made, so the test bodies can rely on `audio_` and
// `listener_`.
class Loopback : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_ = std::make_unique<Engine>();
        audio_ = engine_->AddSystem(AudioSystem::Create(AudioSystem::Output::Loopback, kRate));
        if (audio_->output() != AudioSystem::Output::Loopback)
            GTEST_SKIP() << "OpenAL loopback rendering is not available here";
        engine_->NewEmptyScene("Loopback");
        listener_ = GameObject::Create("Listener")->AddComponent<AudioListener>();
    }
    void TearDown() override { engine_.reset(); }

    AudioSource* Speaker(const Vector3& position, float blend, float minDistance = 1.0f) {
        auto* go = GameObject::Create("Speaker");
        go->transform()->SetPosition(position);
        auto* s = go->AddComponent<AudioSource>();
        s->spatialBlend = blend;
        s->minDistance = minDistance;
        // A looping source cannot run out in the middle of a measurement. The 1 s clip holds 441
        // whole periods, so the wave joins up at the wrap and the crossing count is not disturbed.
        s->loop = true;
        s->SetClip(SineClip(1.0f, 441.0f, 0.5f, kRate));
        return s;
    }
    /// Renders `seconds` after dropping the first 50 ms, in which OpenAL fades gains in.
    Rendered Render(float seconds) {
        // Samples are interleaved stereo: 2205 frames need 4410 floats. This part also moves the
        // playing clip forward, so Render(0.2f) advances it by 0.25 s.
        std::vector<float> warm(static_cast<size_t>(kRate / 20) * 2);
        audio_->RenderSamples(warm.data(), kRate / 20);
        const int frames = static_cast<int>(seconds * kRate);
        std::vector<float> buffer(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(audio_->RenderSamples(buffer.data(), frames));
        Rendered r;
        for (int i = 0; i < frames; ++i) {
            r.left.push_back(buffer[2 * i]);
            r.right.push_back(buffer[2 * i + 1]);
        }
        return r;
    }
    Rendered PlayAndRender(AudioSource* s, float seconds = 0.5f) {
        s->Play();
        Rendered r = Render(seconds);
        s->Stop();
        // The result is dropped on purpose: whatever remains of the stopped sound comes out here
        // and not in the next measurement.
        Render(0.05f);
        return r;
    }

    // Owns the audio system and the scene; the two pointers below refer into it and end with it in
    // TearDown.
    std::unique_ptr<Engine> engine_;
    AudioSystem* audio_ = nullptr;
    AudioListener* listener_ = nullptr;
};

}  // namespace

TEST_F(Loopback, SineComesOutAndVolumesSilenceIt) {
    AudioSource* s = Speaker(Vec3::zero, 0.0f);
    // Serves as the reference for the half-volume ratio at the end, so it is taken while both
    // volumes are 1.
    Rendered loud = PlayAndRender(s);
    EXPECT_GT(loud.Peak(), 0.2f);
    EXPECT_NEAR(loud.Frequency(), 441.0f, 5.0f);

    s->SetVolume(0.0f);
    EXPECT_EQ(PlayAndRender(s).Peak(), 0.0f);

    s->SetVolume(1.0f);
    AudioListener::SetVolume(0.0f);
    EXPECT_EQ(PlayAndRender(s).Peak(), 0.0f);

    AudioListener::SetVolume(0.5f);
    EXPECT_NEAR(PlayAndRender(s).Rms() / loud.Rms(), 0.5f, 0.02f);
}

TEST_F(Loopback, PositionalSourceFadesFromItsMinimumDistance) {
    // Blend 0 makes this the undamped reference level despite the distance of 40. The speakers are
    // measured one after another, each stopped before the next starts, so they never mix.
    const float flat = PlayAndRender(Speaker(Vector3(40, 0, 0), 0.0f)).Rms();
    const float atMin = PlayAndRender(Speaker(Vector3(0, 0, 3), 1.0f, 3.0f)).Rms();
    const float farther = PlayAndRender(Speaker(Vector3(0, 0, 12), 1.0f, 3.0f)).Rms();
    EXPECT_NEAR(atMin / flat, 1.0f, 0.03f);
    // Minimum distance 3 over distance 12 gives a quarter of the level.
    EXPECT_NEAR(farther / flat, 0.25f, 0.02f);
}

// Left-handed, +z ahead: a sound on +x is on the listener's right until the listener turns.
TEST_F(Loopback, PanningFollowsTheListener) {
    // The distance equals the minimum distance, so no fading takes part and the channels differ by
    // direction only.
    AudioSource* s = Speaker(Vector3(5, 0, 0), 1.0f, 5.0f);
    Rendered r = PlayAndRender(s);
    EXPECT_GT(r.ChannelRms(r.right), 2.0f * r.ChannelRms(r.left));

    listener_->transform()->SetEulerAngles(Vector3(0, 180, 0));
    r = PlayAndRender(s);
    EXPECT_GT(r.ChannelRms(r.left), 2.0f * r.ChannelRms(r.right));
}

TEST_F(Loopback, PitchTwoDoublesTheFrequency) {
    AudioSource* s = Speaker(Vec3::zero, 0.0f);
    const float normal = PlayAndRender(s).Frequency();
    s->SetPitch(2.0f);
    const float doubled = PlayAndRender(s).Frequency();
    // Half a second holds about 220 crossings at pitch 1 and 441 at pitch 2, a ratio of 2.005,
    // well within the tolerance.
    EXPECT_NEAR(doubled / normal, 2.0f, 0.02f);
}

TEST_F(Loopback, NonLoopingClipEndsWithTheRenderedSound) {
    AudioSource* s = Speaker(Vec3::zero, 0.0f);
    s->loop = false;
    s->SetClip(SineClip(0.3f, 441.0f, 0.5f, kRate));
    s->Play();
    // With the 50 ms lead-in this plays 0.25 s of the 0.3 s clip. The engine frame then lets the
    // audio system take up the new position, which follows the rendered samples and not the 10 ms
    // frame time.
    Render(0.2f);
    engine_->Frame(0.01f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.25f, 0.02f);
    // Another 0.15 s brings the total to 0.4 s, past the end of the clip.
    Render(0.1f);
    engine_->Frame(0.01f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_LT(Render(0.1f).Peak(), 1e-4f);
}
