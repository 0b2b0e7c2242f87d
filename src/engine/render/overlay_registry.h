#pragma once

#include <vector>

namespace engine {

class OverlaySource;

/// Every overlay source that wants to be drawn this frame (interface canvases register
/// themselves while enabled). The renderer, and headless checks, draw them in `Sources()` order.
class OverlayRegistry {
  public:
    /// Adding twice has no effect.
    static void Add(OverlaySource* source);
    static void Remove(OverlaySource* source);
    /// Registered sources by `overlayOrder()`, equal orders in the order they were added.
    static std::vector<OverlaySource*> Sources();
};

}  // namespace engine
