#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/ui/graphic.h"

namespace engine {
class Camera;
}

namespace cameras {

/// The minimap in a corner of the race screen: what the minimap camera drew into its render
/// texture, framed, with a dot for every racer (the player's larger and in its own colour).
/// It shows only while the minimap camera is enabled, so it follows the camera manager's rule
/// (racing only). Racers outside the camera's view are pinned to the map's edge.
class MinimapDisplay final : public engine::ui::Graphic {
    ENGINE_COMPONENT(MinimapDisplay)
  public:
    /// The top-down camera whose render texture is shown.
    engine::Ref<engine::Camera> minimapCamera;
    engine::Color frameColor{0.05f, 0.06f, 0.08f, 0.85f};
    engine::Color playerColor{1.0f, 0.78f, 0.1f, 1.0f};
    engine::Color opponentColor{0.9f, 0.15f, 0.12f, 1.0f};
    /// Frame width around the map, canvas units.
    float border = 6.0f;
    /// Side of an opponent's dot, canvas units; the player's is 1.5 times that.
    float markerSize = 14.0f;

    /// A racer's place on the map: 0..1 across and up, clamped to the edge.
    struct Marker {
        engine::Vector2 position;
        bool player = false;
    };
    /// Where each racer shows this frame, in creation order.
    std::vector<Marker> Markers() const;

    void Draw(engine::ui::QuadWriter& out) const override;
};

}  // namespace cameras
