/*
 * Keeps one program-wide list of overlay sources it doesn't own, so a source must be removed
 * before it is destroyed.
 */
#include "engine/render/overlay_registry.h"

#include <algorithm>

#include "engine/render/overlay.h"

namespace engine {

namespace {
std::vector<OverlaySource*>& List() {
    static std::vector<OverlaySource*> list;
    return list;
}
}  // namespace

void OverlayRegistry::Add(OverlaySource* source) {
    auto& list = List();
    if (source && std::find(list.begin(), list.end(), source) == list.end()) list.push_back(source);
}

void OverlayRegistry::Remove(OverlaySource* source) {
    std::erase(List(), source);
}

std::vector<OverlaySource*> OverlayRegistry::Sources() {
    // Sorting a copy leaves the order of adding intact, and callers can walk it while sources come
    // and go.
    std::vector<OverlaySource*> out = List();
    std::stable_sort(out.begin(), out.end(), [](OverlaySource* a, OverlaySource* b) {
        return a->overlayOrder() < b->overlayOrder();
    });
    return out;
}

}  // namespace engine
