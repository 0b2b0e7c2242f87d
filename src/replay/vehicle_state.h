#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"

namespace replay {

/// One physics step of one racer: the pose of its root object, the velocities of its rigid
/// body (world axes) and the four driving inputs as its controller held them. 68 bytes; a record
/// is never changed once made.
struct VehicleState {
    engine::Vector3 Position{0.0f};
    engine::Quaternion Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Vector3 Velocity{0.0f};
    engine::Vector3 AngularVelocity{0.0f};
    float Throttle = 0.0f;
    float Brake = 0.0f;
    /// Always 0 for a motorbike.
    float Handbrake = 0.0f;
    float Steer = 0.0f;

    VehicleState() = default;
    VehicleState(const engine::Vector3& position, const engine::Quaternion& rotation,
                 const engine::Vector3& velocity, const engine::Vector3& angularVelocity,
                 float throttle, float brake, float handbrake, float steer)
        : Position(position),
          Rotation(rotation),
          Velocity(velocity),
          AngularVelocity(angularVelocity),
          Throttle(throttle),
          Brake(brake),
          Handbrake(handbrake),
          Steer(steer) {}
};

/// One physics step of a motorbike's chassis. The lean step of the bike only ever rolls the
/// chassis about its forward axis, so a step keeps that roll, in hundredths of a degree
/// (-180..180); the chassis's pitch and yaw are kept once per recording (`ChassisRest`). Two
/// bytes a step instead of a quaternion's sixteen is what keeps a replay at about 70 bytes per
/// racer and step.
struct MotorbikeChassisState {
    int16_t lean = 0;

    MotorbikeChassisState() = default;
    /// The roll of `localRotation`, rounded to 0.01 degrees.
    explicit MotorbikeChassisState(const engine::Quaternion& localRotation);
    /// The local rotation this step gives a chassis whose pitch and yaw are `rest` (degrees).
    engine::Quaternion chassisRot(const engine::Vector2& rest) const;
};

/// Pitch and yaw (degrees) of a chassis's local rotation, which leaning leaves alone.
engine::Vector2 ChassisRest(const engine::Quaternion& localRotation);

/// An append-only list of frames kept in blocks of fixed size, so that a long recording grows
/// without ever moving the frames it already holds (no copy of the whole list, no spike) and
/// wastes at most one partly filled block. A new block is left untouched until frames are
/// written into it, so taking one costs an allocation, not a sweep over its memory. Copies are
/// deep.
template <class T>
class FrameList {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    static constexpr size_t kBlockFrames = 1024;

    FrameList() = default;
    FrameList(const FrameList& other) { *this = other; }
    FrameList(FrameList&&) noexcept = default;
    FrameList& operator=(FrameList&&) noexcept = default;
    FrameList& operator=(const FrameList& other) {
        if (this == &other) return *this;
        clear();
        for (size_t i = 0; i < other.size_; ++i)
            push_back(other[i]);
        return *this;
    }

    void push_back(const T& frame) {
        if (size_ == blocks_.size() * kBlockFrames)
            blocks_.push_back(std::make_unique_for_overwrite<Block>());
        new (Slot(size_)) T(frame);
        ++size_;
    }
    const T& operator[](size_t i) const { return *std::launder(Slot(i)); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }
    /// Bytes held by the frames' blocks.
    size_t BytesReserved() const { return blocks_.size() * sizeof(Block); }

  private:
    struct Block {
        alignas(T) std::byte bytes[sizeof(T) * kBlockFrames];
    };
    T* Slot(size_t i) const {
        return reinterpret_cast<T*>(blocks_[i / kBlockFrames]->bytes) + i % kBlockFrames;
    }
    std::vector<std::unique_ptr<Block>> blocks_;
    size_t size_ = 0;
};

}  // namespace replay
