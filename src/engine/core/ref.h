#pragma once

#include <cstddef>
#include <type_traits>

#include "engine/core/object.h"

namespace engine {

namespace detail {
/// While a hierarchy is being copied every Ref that is constructed or assigned reports itself,
/// so the copier can re-target the ones that point inside the copied hierarchy.
void TrackRef(ObjectId* id);
void UntrackRef(ObjectId* id);
extern bool gTrackingRefs;
}  // namespace detail

/// A handle to an engine object that survives frames: it resolves to null once its target is
/// destroyed, and a slot reused by a new object never revives it.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* target) : id_(target ? static_cast<const Object*>(target)->id() : ObjectId{}) {
        Track();
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : id_(other.id()) {
        Track();
    }
    Ref(const Ref& other) : id_(other.id_) { Track(); }
    Ref& operator=(const Ref& other) {
        id_ = other.id_;
        Track();
        return *this;
    }
    ~Ref() {
        if (detail::gTrackingRefs) detail::UntrackRef(&id_);
    }

    /// The target, or null when there is none or it was destroyed.
    T* Get() const { return static_cast<T*>(Object::Resolve(id_)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    ObjectId id() const { return id_; }
    /// Used by the copier only.
    void Retarget(ObjectId id) { id_ = id; }

  private:
    void Track() {
        if (detail::gTrackingRefs) detail::TrackRef(&id_);
    }
    ObjectId id_;
};

}  // namespace engine
