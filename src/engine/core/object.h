#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

/// Identity of a live engine object: a slot in the object table and the slot's generation.
/// A slot's generation grows each time its object is destroyed, so an old id never resolves to
/// the object that reuses the slot.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
};

/// Base of everything a `Ref` can point at: game objects and components.
/// Copying an object gives the copy a new identity.
class Object {
  public:
    Object();
    Object(const Object& other);
    Object& operator=(const Object& other);
    virtual ~Object();

    ObjectId id() const { return id_; }
    /// True once `Destroy` was called on this object (it still works until the frame ends).
    bool IsPendingDestroy() const { return pendingDestroy_; }

    std::string name;

    /// The live object with that id, or null once it was destroyed.
    static Object* Resolve(ObjectId id) {
        if (id.index == 0 || id.index >= slotCount_) return nullptr;
        const Slot& slot = slots_[id.index];
        return slot.generation == id.generation ? slot.object : nullptr;
    }
    /// Number of live objects (for tests and leak checks).
    static size_t LiveCount();

  protected:
    friend class Engine;
    friend class Scene;
    bool pendingDestroy_ = false;

    /// A place in the object table (kept in object.cpp).
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };

  private:
    friend struct ObjectTable;
    ObjectId id_;
    /// The table's slots as `Resolve` reads them, kept up to date by the table, which `Ref`
    /// reads on every use.
    static inline const Slot* slots_ = nullptr;
    static inline size_t slotCount_ = 0;
};

}  // namespace engine
