#pragma once

#include <cstdint>
#include <vector>

namespace engine {

/// A CPU-side RGBA8 picture: procedural textures, font atlases, screenshots. The renderer
/// uploads it on first use and again whenever `version` changes.
struct Image {
    int width = 0;
    int height = 0;
    /// width * height * 4 bytes, rows from the top.
    std::vector<uint8_t> rgba;
    /// Bump after changing the pixels so the renderer uploads them again.
    uint64_t version = 1;

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    uint8_t* Pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* Pixel(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
};

}  // namespace engine
