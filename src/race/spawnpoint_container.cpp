/*
 * Flattens a transform hierarchy by recursion, each child listed before its own descendants, so
 * that nested transforms count as well; a null root gives an empty list.
 */
#include "race/spawnpoint_container.h"

namespace race {

using namespace engine;

namespace {
void Collect(const Transform* parent, std::vector<Transform*>& out) {
    for (Transform* child : parent->children()) {
        out.push_back(child);
        Collect(child, out);
    }
}
}  // namespace

std::vector<Transform*> DescendantsInOrder(const Transform* root) {
    std::vector<Transform*> out;
    if (root) Collect(root, out);
    return out;
}

std::vector<Transform*> SpawnpointContainer::Slots() const {
    return DescendantsInOrder(transform());
}

}  // namespace race
