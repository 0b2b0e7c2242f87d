#pragma once

#include <cstdint>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {

/// What `GetComponent<T>()` gives on one object, remembered until a component is added or
/// destroyed anywhere (`Engine::StructureEpoch`), which are the only changes to an object's list
/// of components: a lookup made every frame does not walk the list each time. Asked about another
/// object (as a copied component's copy is), it looks again.
template <class T>
class CachedComponent {
  public:
    T* Of(const GameObject* go) const {
        const uint64_t epoch = Engine::StructureEpoch();
        if (epoch_ != epoch || object_ != go) {
            found_ = go ? go->GetComponent<T>() : nullptr;
            object_ = go;
            epoch_ = epoch;
        }
        return found_;
    }

  private:
    mutable const GameObject* object_ = nullptr;
    mutable T* found_ = nullptr;
    mutable uint64_t epoch_ = 0;
};

}  // namespace engine
