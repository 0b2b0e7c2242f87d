#pragma once

#include <initializer_list>
#include <string>

namespace engine {

/// The 32 named object layers. Defaults: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
/// 4 "Water", 5 "UI", 8 "IgnoreCollision", 9 "Track", 10 "Minimap" (what only an overhead
/// map draws).
class Layers {
  public:
    static constexpr int kCount = 32;
    /// The layer's index, or -1 for an unknown name.
    static int NameToLayer(const std::string& name);
    /// The layer's name, or "" for an unnamed layer.
    static std::string LayerToName(int layer);
    static void SetName(int layer, const std::string& name);
    /// A bit mask of the named layers (unknown names are skipped).
    static int GetMask(std::initializer_list<const char*> names);
    static void ResetToDefaults();
};

}  // namespace engine
