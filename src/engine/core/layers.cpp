/*
 * Translates between layer numbers and names through one shared table. Lookups fill in the
 * defaults first if slot 0 has no name, so they need no setup call.
 */
#include "engine/core/layers.h"

#include <array>

namespace engine {
namespace {
std::array<std::string, Layers::kCount>& Names() {
    static std::array<std::string, Layers::kCount> names;
    return names;
}
}  // namespace

void Layers::ResetToDefaults() {
    auto& n = Names();
    n.fill("");
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    n[8] = "IgnoreCollision";
    n[9] = "Track";
    n[10] = "Minimap";
}

int Layers::NameToLayer(const std::string& name) {
    if (Names()[0].empty()) ResetToDefaults();
    // With duplicate names the lowest index wins. An empty name gives -1 rather than matching an
    // unnamed slot.
    for (int i = 0; i < kCount; ++i)
        if (!name.empty() && Names()[i] == name) return i;
    return -1;
}

std::string Layers::LayerToName(int layer) {
    if (Names()[0].empty()) ResetToDefaults();
    return layer >= 0 && layer < kCount ? Names()[layer] : std::string();
}

void Layers::SetName(int layer, const std::string& name) {
    if (layer >= 0 && layer < kCount) Names()[layer] = name;
}

int Layers::GetMask(std::initializer_list<const char*> names) {
    int mask = 0;
    for (const char* name : names) {
        int layer = NameToLayer(name);
        // With the default names, "Water" and "UI" give 1 << 4 | 1 << 5 = 48.
        if (layer >= 0) mask |= 1 << layer;
    }
    return mask;
}

}  // namespace engine
