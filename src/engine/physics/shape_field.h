#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

/// Counts the writes of every `ShapeField`: the physics world looks over all colliders' shapes
/// again only when the count moved since it last did.
class ShapeFields {
  public:
    /// How many times any collider's shape setting has changed (game thread only).
    static uint64_t changes() { return changes_; }

  protected:
    static inline uint64_t changes_ = 0;
};

/// A collider setting that decides the shape the physics world builds (a box's size, a
/// capsule's radius, a mesh...). Reads and writes like the value it holds; a write that changes
/// the value is counted (see `ShapeFields`). For a pointer, `->` reaches what it points to.
template <class T>
class ShapeField : public ShapeFields {
  public:
    ShapeField() = default;
    ShapeField(const T& value) : value_(value) {}  // NOLINT: converts like the value it holds
    ShapeField(const ShapeField&) = default;
    ShapeField& operator=(const T& value) {
        if (!(value == value_)) {
            value_ = value;
            ++changes_;
        }
        return *this;
    }
    ShapeField& operator=(const ShapeField& other) { return *this = other.value_; }
    operator const T&() const { return value_; }  // NOLINT
    const T& value() const { return value_; }
    /// For a smart pointer: what it points to, as its own `get` and `*` give.
    auto get() const requires requires(const T& v) { v.get(); }
    { return value_.get(); }
    decltype(auto) operator*() const requires requires(const T& v) { *v; }
    { return *value_; }
    explicit operator bool() const requires std::is_constructible_v<bool, const T&> &&
        (!std::is_arithmetic_v<T>) {
        return static_cast<bool>(value_);
    }
    auto operator->() const {
        if constexpr (std::is_pointer_v<T>)
            return value_;
        else if constexpr (requires { value_.get(); })
            return value_.get();
        else
            return &value_;
    }

  private:
    T value_{};
};

}  // namespace engine
