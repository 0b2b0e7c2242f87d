#pragma once

namespace engine {

/// Size of the screen (the window's drawable area, or the headless frame) in pixels. The
/// runtime sets it at start; the window's input backend keeps it current on resizes.
struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
    /// Dots per inch when the device reports it, else 0.
    static inline float dpi = 0.0f;
};

}  // namespace engine
