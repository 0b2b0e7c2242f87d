#include "replay/frame_list.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "replay/vehicle_state.h"

namespace {

using namespace replay;
using engine::Quaternion;
using engine::Vector3;

bool SameBits(const VehicleState& a, const VehicleState& b) {
    return std::memcmp(&a, &b, sizeof(VehicleState)) == 0;
}

/// Frames of a racer driving a curve, with the values that are hard to pack mixed in: both
/// zeros, infinities, NaNs with payloads, the smallest subnormals, sign flips every frame and
/// jumps across the whole range.
std::vector<VehicleState> Frames(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const float odd[] = {0.0f,
                         -0.0f,
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::bit_cast<float>(0x7FC00123u),
                         std::bit_cast<float>(0xFF800001u),
                         std::numeric_limits<float>::denorm_min(),
                         -std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::lowest()};
    std::vector<VehicleState> out;
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) * 0.01f;
        VehicleState s(
            Vector3(120.0f * std::cos(t), 2.0f + 1e-3f * noise(rng), 80.0f * std::sin(t)),
            Quaternion(std::cos(t * 0.5f), 0.01f * noise(rng), std::sin(t * 0.5f), 0.0f),
            Vector3(-120.0f * std::sin(t), noise(rng) * 1e-4f, 80.0f * std::cos(t)),
            Vector3(0.0f, (i % 2 ? 1.0f : -1.0f) * 0.3f, 0.0f), 1.0f, 0.0f, 0.0f,
            0.25f * noise(rng));
        if (i % 7 == 3) s.AngularVelocity.x = odd[(i / 7) % std::size(odd)];
        if (i % 11 == 5) s.Brake = odd[(i / 11 + 3) % std::size(odd)];
        if (i % 13 == 0) s.Position.y = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        out.push_back(s);
    }
    return out;
}

TEST(FrameList, GivesBackEveryFrameBitForBit) {
    // Lengths round the packed blocks' edges.
    for (size_t count : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{1000}}) {
        const std::vector<VehicleState> frames = Frames(count, static_cast<uint32_t>(count));
        FrameList<VehicleState> list;
        for (const VehicleState& f : frames)
            list.push_back(f);
        ASSERT_EQ(list.size(), count);
        // In order, backwards and jumping about, as playback and scrubbing read.
        for (size_t i = 0; i < count; ++i)
            ASSERT_TRUE(SameBits(list[i], frames[i])) << count << " frames, frame " << i;
        for (size_t i = count; i-- > 0;)
            ASSERT_TRUE(SameBits(list[i], frames[i])) << count << " frames, frame " << i;
        for (size_t i = 0; i < count; i += 37)
            ASSERT_TRUE(SameBits(list[count - 1 - i], frames[count - 1 - i]));

        // Copies and moves hold the same frames and go on growing on their own.
        FrameList<VehicleState> copy = list;
        FrameList<VehicleState> moved = std::move(list);
        EXPECT_TRUE(list.empty());
        list.push_back(frames.empty() ? VehicleState() : frames.front());
        EXPECT_EQ(list.size(), 1u);
        copy.push_back(VehicleState());
        ASSERT_EQ(copy.size(), count + 1);
        ASSERT_EQ(moved.size(), count);
        for (size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(SameBits(copy[i], frames[i])) << "copy, frame " << i;
            ASSERT_TRUE(SameBits(moved[i], frames[i])) << "moved, frame " << i;
        }
    }
}

// A full block is packed on the background thread while frames keep coming. Whatever meets
// a block still being packed (a read of any frame, a copy, a move, a clear, the list going
// away) gets exactly the frames written, and the packed sizes do not depend on when a block
// was taken in.
TEST(FrameList, ReadsCopiesAndMovesMeetBlocksStillBeingPacked) {
    const std::vector<VehicleState> frames = Frames(700, 11);
    FrameList<VehicleState> untouched, busy;
    std::vector<FrameList<VehicleState>> copies;
    for (size_t i = 0; i < frames.size(); ++i) {
        untouched.push_back(frames[i]);
        busy.push_back(frames[i]);
        if ((i + 1) % FrameList<VehicleState>::kBlockFrames != 0) continue;
        // Just after a block filled: read into it and copy the list with it in flight.
        ASSERT_TRUE(SameBits(busy[i], frames[i])) << "frame " << i;
        ASSERT_TRUE(SameBits(busy[i / 2], frames[i / 2])) << "frame " << i / 2;
        copies.push_back(busy);
        FrameList<VehicleState> gone = busy;  // copied, then destroyed while nothing waits
        FrameList<VehicleState> emptied = busy;
        emptied.push_back(frames[0]);
        emptied.clear();
        EXPECT_EQ(0u, emptied.size());
    }
    FrameList<VehicleState> moved = std::move(busy);
    ASSERT_EQ(frames.size(), moved.size());
    ASSERT_EQ(frames.size(), untouched.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_TRUE(SameBits(untouched[i], frames[i])) << "frame " << i;
        ASSERT_TRUE(SameBits(moved[i], frames[i])) << "moved, frame " << i;
    }
    for (size_t c = 0; c < copies.size(); ++c) {
        const size_t count = (c + 1) * FrameList<VehicleState>::kBlockFrames;
        ASSERT_EQ(count, copies[c].size());
        for (size_t i = 0; i < count; ++i)
            ASSERT_TRUE(SameBits(copies[c][i], frames[i])) << "copy " << c << ", frame " << i;
    }
    EXPECT_EQ(untouched.BytesReserved(), moved.BytesReserved());
}

TEST(FrameList, KeepsARacersFramesInLessThanHalfTheirSize) {
    std::vector<VehicleState> frames = Frames(6400, 7);
    for (size_t i = 0; i < frames.size(); ++i) {  // no odd values and no noise: a smooth lap
        const float t = static_cast<float>(i) * 0.01f;
        VehicleState& f = frames[i];
        f.Position.y = 2.0f + 0.1f * std::sin(t * 5.0f);
        f.Rotation.x = 0.01f * std::sin(t * 3.0f);
        f.Velocity.y = 0.5f * std::cos(t * 5.0f);
        f.AngularVelocity = Vector3(0.03f * std::cos(t * 3.0f), 0.3f, 0.0f);
        f.Brake = 0.0f;
        f.Steer = 0.25f * std::sin(t * 3.0f);
    }
    FrameList<VehicleState> list;
    for (const VehicleState& f : frames)
        list.push_back(f);
    EXPECT_LT(list.BytesReserved(), frames.size() * sizeof(VehicleState) / 2);
}

}  // namespace
