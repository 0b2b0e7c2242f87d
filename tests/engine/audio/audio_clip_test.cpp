#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <vector>

using namespace engine;

namespace {

std::vector<float> Tone(size_t count, int channels) {
    std::vector<float> s(count * static_cast<size_t>(channels));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 1.3f * std::sin(0.01f * static_cast<float>(i));  // past full scale: clipped
    return s;
}

}  // namespace

// A deferred clip reports its format and length before anything is made, makes its samples
// once, on first need, and keeps exactly what an eager clip of the same samples keeps.
TEST(AudioClip, DeferredMakesTheSamplesOnceAndAsAnEagerClip) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::vector<float> samples = Tone(3001, channels);
        AudioClipPtr eager = AudioClip::Create("tone", samples, channels, 22050);
        std::atomic<int> calls = 0;
        AudioClipPtr deferred = AudioClip::CreateDeferred("tone", 3001, channels, 22050, [&] {
            ++calls;
            return samples;
        });
        ASSERT_TRUE(eager && deferred);
        EXPECT_FALSE(deferred->rendered());
        EXPECT_EQ(deferred->samples(), eager->samples());
        EXPECT_FLOAT_EQ(deferred->length(), eager->length());
        EXPECT_EQ(deferred->channels(), channels);
        EXPECT_EQ(calls, 0);

        EXPECT_EQ(deferred->pcm(), eager->pcm());
        EXPECT_TRUE(deferred->rendered());
        EXPECT_EQ(deferred->GetData(), eager->GetData());
        EXPECT_EQ(calls, 1);
    }
}

// Made on a worker: readers on the calling thread wait for the one making, never make it twice.
TEST(AudioClip, BackgroundRenderingIsSharedWithReaders) {
    std::atomic<int> calls = 0;
    const std::vector<float> samples = Tone(200000, 1);
    AudioClipPtr clip = AudioClip::CreateDeferred("long", 200000, 1, 44100, [&] {
        ++calls;
        return samples;
    });
    clip->RenderInBackground();
    clip->RenderInBackground();
    EXPECT_EQ(clip->pcm().size(), 200000u);
    EXPECT_TRUE(clip->rendered());
    EXPECT_EQ(calls, 1);
    // A clip dropped while its worker runs waits for it rather than leaving it on freed memory.
    AudioClipPtr dropped = AudioClip::CreateDeferred("dropped", 200000, 1, 44100, [&] {
        ++calls;
        return samples;
    });
    dropped->RenderInBackground();
    dropped.reset();
    EXPECT_EQ(calls, 2);
}

// A recipe that gives the wrong length or fails keeps the stated length (what sources timed
// by it expect): cut, padded with silence, or silent.
TEST(AudioClip, DeferredKeepsItsStatedLength) {
    struct Case {
        const char* name;
        AudioClip::Renderer render;
        float last;
    };
    const Case cases[] = {
        {"short", [] { return std::vector<float>(60, 0.5f); }, 0.0f},
        {"long", [] { return std::vector<float>(140, 0.5f); }, 0.5f},
        {"failing", []() -> std::vector<float> { throw std::runtime_error("out of notes"); }, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioClipPtr clip = AudioClip::CreateDeferred(c.name, 100, 1, 8000, c.render);
        ASSERT_TRUE(clip);
        ASSERT_EQ(clip->pcm().size(), 100u);
        EXPECT_EQ(clip->samples(), 100);
        EXPECT_NEAR(clip->GetData().back(), c.last, 1e-4f);
    }
    EXPECT_EQ(AudioClip::CreateDeferred("bad", 100, 3, 8000, [] { return std::vector<float>(); }),
              nullptr);
}
