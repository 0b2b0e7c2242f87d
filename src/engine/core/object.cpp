/*
 * Hands out object identities from one table of slots. Constructing an Object takes a freed slot
 * or a new one, and its destructor empties the slot and raises the generation, so that older ids
 * stop matching. The table publishes its array through Object's static pointer and count, which
 * Resolve reads directly.
 */
#include "engine/core/object.h"

#include <vector>

namespace engine {

struct ObjectTable {
    using Slot = Object::Slot;
    std::vector<Slot> slots{Slot{}};  // slot 0 is the null id
    std::vector<uint32_t> freeSlots;
    size_t live = 0;

    ObjectId Add(Object* object) {
        uint32_t index;
        if (!freeSlots.empty()) {
            index = freeSlots.back();
            freeSlots.pop_back();
        } else {
            index = static_cast<uint32_t>(slots.size());
            slots.push_back(Slot{});
            // Growing the vector may move its storage, so the published pointer must be refreshed
            // here or Resolve would read freed memory.
            Object::slots_ = slots.data();
            Object::slotCount_ = slots.size();
        }
        slots[index].object = object;
        ++live;
        return ObjectId{index, slots[index].generation};
    }

    ObjectTable() {
        Object::slots_ = slots.data();
        Object::slotCount_ = slots.size();
    }
    ~ObjectTable() {
        Object::slots_ = nullptr;
        Object::slotCount_ = 0;
    }

    void Remove(ObjectId id) {
        if (id.index == 0 || id.index >= slots.size()) return;
        Slot& slot = slots[id.index];
        if (slot.generation != id.generation) return;
        slot.object = nullptr;
        ++slot.generation;
        // The last slot freed is reused first.
        freeSlots.push_back(id.index);
        --live;
    }
};

namespace {

ObjectTable& Table() {
    static ObjectTable table;
    return table;
}

}  // namespace

Object::Object() : id_(Table().Add(this)) {}

Object::Object(const Object& other) : name(other.name), id_(Table().Add(this)) {}

// Copies the name only; the assigned object keeps its own id, so existing handles to it stay
// valid.
Object& Object::operator=(const Object& other) {
    name = other.name;
    return *this;
}

Object::~Object() {
    Table().Remove(id_);
}

size_t Object::LiveCount() {
    return Table().live;
}

}  // namespace engine
