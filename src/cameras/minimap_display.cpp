/*
 * Draws the map and its racer dots as flat quads, back to front: frame, camera picture, dots.
 * Markers projects racers through the same camera that fills the picture, which is what keeps dots
 * and map aligned. Nothing is stored between calls, so positions are worked out anew on each draw.
 */
#include "cameras/minimap_display.h"

#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace cameras {

using namespace engine;

std::vector<MinimapDisplay::Marker> MinimapDisplay::Markers() const {
    std::vector<Marker> out;
    const Camera* camera = minimapCamera.Get();
    if (!camera) return out;
    for (race::Statistics* racer : race::RaceManager::Racers()) {
        const Vector3 view = camera->WorldToViewportPoint(racer->transform()->position());
        // Pinned to the edge, a racer far off still shows which way it is.
        out.push_back(Marker{Vector2(Mathf::Clamp01(view.x), Mathf::Clamp01(view.y)),
                             racer->gameObject()->CompareTag("Player")});
    }
    return out;
}

void MinimapDisplay::Draw(ui::QuadWriter& out) const {
    const Camera* camera = minimapCamera.Get();
    if (!camera || !camera->isActiveAndEnabled()) return;
    const ui::Rect& r = out.frame().rect;
    out.Rect(r.min, r.max(), Vector2(0.0f), Vector2(1.0f), frameColor * color, nullptr);
    const Vector2 mapMin = r.min + Vector2(border);
    const Vector2 mapMax = r.max() - Vector2(border);
    if (camera->targetTexture)
        out.TextureRect(mapMin, mapMax, Vector2(0.0f), Vector2(1.0f), color,
                        camera->targetTexture.get());

    // The player's dot is drawn last so that it is never hidden under an opponent's.
    const std::vector<Marker> markers = Markers();
    for (int pass = 0; pass < 2; ++pass) {
        for (const Marker& m : markers) {
            if (m.player != (pass == 1)) continue;
            // With the default markerSize of 14 an opponent reaches 7 units from its centre and
            // the player 10.5.
            const float half = (m.player ? 1.5f : 1.0f) * markerSize * 0.5f;
            const Vector2 centre = mapMin + (mapMax - mapMin) * m.position;
            // Cutting the square at the map's edge keeps pinned dots inside: at position.x = 0 the
            // centre lies on mapMin.x and only the right half remains.
            const Vector2 lo = glm::max(centre - Vector2(half), mapMin);
            const Vector2 hi = glm::min(centre + Vector2(half), mapMax);
            // The dark rim is drawn first and reaches 2 units beyond the dot, at the map's edge
            // into the border.
            out.Rect(lo - Vector2(2.0f), hi + Vector2(2.0f), Vector2(0.0f), Vector2(1.0f),
                     Color(0, 0, 0, color.a), nullptr);
            out.Rect(lo, hi, Vector2(0.0f), Vector2(1.0f),
                     (m.player ? playerColor : opponentColor) * Color(1, 1, 1, color.a), nullptr);
        }
    }
}

}  // namespace cameras
