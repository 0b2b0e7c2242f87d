#pragma once

#include <vector>

#include "engine/core/core.h"

namespace race {

/// Parent of the starting grid: every transform below it is a grid slot, depth-first in
/// hierarchy order. The grid is always read from the hierarchy, never from `spawnpoints`.
class SpawnpointContainer : public engine::Component {
    ENGINE_COMPONENT(SpawnpointContainer)
  public:
    std::vector<engine::Ref<engine::Transform>> spawnpoints;
    /// Editor colour of the slot gizmos.
    engine::Color spawnpointColor{1.0f, 0.0f, 0.0f, 0.5f};

    /// The grid slots in order.
    std::vector<engine::Transform*> Slots() const;
};

/// Every transform below `root`, depth-first in hierarchy order, `root` excluded.
std::vector<engine::Transform*> DescendantsInOrder(const engine::Transform* root);

}  // namespace race
