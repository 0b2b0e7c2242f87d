#pragma once

#include <cstdint>
#include <vector>

namespace engine {

/// A CPU-side RGBA8 picture: procedural textures, font atlases, screenshots. The renderer
/// uploads it on first use and again whenever `version` changes. A picture of one channel
/// (a font atlas's coverage) keeps one byte a pixel that stands for all four of R, G, B and A,
/// and is drawn exactly as the RGBA picture with that byte in every channel.
struct Image {
    int width = 0;
    int height = 0;
    /// Bytes a pixel: 4 (RGBA) or 1 (one value in every channel).
    int channels = 4;
    /// width * height * channels bytes, rows from the top.
    std::vector<uint8_t> rgba;
    /// Bump after changing the pixels so the renderer uploads them again.
    uint64_t version = 1;

    Image() = default;
    Image(int w, int h, int channelCount = 4)
        : width(w),
          height(h),
          channels(channelCount == 1 ? 1 : 4),
          rgba(static_cast<size_t>(w) * h * static_cast<size_t>(channels), 0) {}
    uint8_t* Pixel(int x, int y) {
        return &rgba[(static_cast<size_t>(y) * width + x) * static_cast<size_t>(channels)];
    }
    const uint8_t* Pixel(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * static_cast<size_t>(channels)];
    }
    /// Bytes the pixels take.
    size_t byteCount() const {
        return static_cast<size_t>(width) * height * static_cast<size_t>(channels);
    }
};

}  // namespace engine
