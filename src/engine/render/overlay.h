#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Image;
class Texture;

/// One corner of a screen-space overlay triangle. Positions are pixels from the top-left
/// corner of the screen.
struct OverlayVertex {
    Vector2 position;
    Vector2 uv;
    Color color;
};

/// A run of triangles drawn with one image (null: plain colour), or with a GPU texture such as
/// a camera's render texture (`texture` wins over `image`).
struct OverlayBatch {
    const Image* image = nullptr;
    const Texture* texture = nullptr;
    /// Treat the image's alpha as coverage of the vertex colour (font atlases).
    bool alphaOnly = false;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

/// What interface layers draw on top of the 3D view each frame, in order, alpha-blended.
struct OverlayDrawList {
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<OverlayVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<OverlayBatch> batches;

    void Clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
    }
    /// Adds a quad with corners in order top-left, top-right, bottom-right, bottom-left.
    /// `texture`, when given, is drawn instead of `image` (a render texture shows what its
    /// camera drew this frame, with uv (0, 0) at the top-left of that view).
    void AddQuad(const Vector2 corners[4], const Vector2 uvs[4], const Color& color,
                 const Image* image, bool alphaOnly = false, const Texture* texture = nullptr) {
        if (batches.empty() || batches.back().image != image || batches.back().texture != texture ||
            batches.back().alphaOnly != alphaOnly) {
            batches.push_back(
                OverlayBatch{image, texture, alphaOnly, static_cast<uint32_t>(indices.size()), 0});
        }
        auto base = static_cast<uint32_t>(vertices.size());
        for (int i = 0; i < 4; ++i)
            vertices.push_back(OverlayVertex{corners[i], uvs[i], color});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(base + i);
        batches.back().indexCount += 6;
    }
};

/// Something that draws into the overlay (the interface canvas). The renderer asks every
/// registered source after drawing the cameras; headless runs build the list too, so the
/// interface's logic and layout run the same.
class OverlaySource {
  public:
    virtual ~OverlaySource() = default;
    /// Appends this frame's quads; lower `overlayOrder` draws first.
    virtual void BuildOverlay(OverlayDrawList& list) = 0;
    virtual int overlayOrder() const { return 0; }
};

}  // namespace engine
