#pragma once

#include <glm/mat3x3.hpp>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine::ui {

class Canvas;

/// An axis-aligned rectangle in an element's own space (canvas units, y up).
struct Rect {
    Vector2 min{0.0f};
    Vector2 size{0.0f};
    Vector2 max() const { return min + size; }
    Vector2 center() const { return min + size * 0.5f; }
    bool Contains(Vector2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
};

/// Where an element sits on the canvas: its rect in its own space, and the map from that
/// space (origin at the pivot) to canvas units (origin bottom-left, y up).
struct ElementFrame {
    Rect rect;
    glm::mat3 toCanvas{1.0f};
    Vector2 ToCanvas(Vector2 local) const {
        glm::vec3 p = toCanvas * glm::vec3(local, 1.0f);
        return Vector2(p.x, p.y);
    }
};

/// The rectangle of an interface element within its parent element (the rect of the nearest
/// ancestor object that has one, else the canvas). Anchors are fractions of the parent's rect
/// (0,0 bottom-left, 1,1 top-right); the pivot is a fraction of this rect; `anchoredPosition`
/// moves the pivot from the anchors' reference point and `sizeDelta` is the size beyond the
/// anchors' span, both in canvas units (1080 to the screen height on the reference canvas).
/// Rotation about z and scale come from the object's Transform, about the pivot.
class RectTransform final : public Component {
    ENGINE_COMPONENT(RectTransform)
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition{0.0f, 0.0f};
    Vector2 sizeDelta{100.0f, 100.0f};
    Vector2 pivot{0.5f, 0.5f};

    /// Lower-left corner relative to the lower-left anchor, canvas units.
    Vector2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    /// Upper-right corner relative to the upper-right anchor, canvas units.
    Vector2 offsetMax() const { return anchoredPosition + sizeDelta * (Vector2(1.0f) - pivot); }
    void SetOffsetMin(Vector2 value);
    void SetOffsetMax(Vector2 value);
    /// Anchors to the parent's corners with zero offsets: covers the parent exactly.
    void Stretch();
    /// Fixed-size element: both anchors at `anchor`, pivot there too, at `position`.
    void Place(Vector2 anchor, Vector2 position, Vector2 size);

    /// Local z rotation in degrees (the object's Transform).
    float rotation() const;
    void SetRotation(float degrees);

    /// The parent element's rect transform, or null directly under a canvas.
    RectTransform* parentRect() const;
    /// The canvas this element belongs to, or null when none is above it.
    Canvas* canvas() const;
    /// Rect and placement on the canvas (computed from the hierarchy now).
    ElementFrame ComputeFrame() const;
    /// This element's rect in its own space.
    Rect rect() const { return ComputeFrame().rect; }
    /// Corners in canvas units: bottom-left, top-left, top-right, bottom-right.
    void GetCanvasCorners(Vector2 corners[4]) const;
    /// Corners in screen pixels from the bottom-left, y up, in the same order.
    void GetScreenCorners(Vector2 corners[4]) const;
    /// The centre in screen pixels (bottom-left origin), where a tap lands on this element.
    Vector2 ScreenCenter() const;
    /// Maps a screen point (pixels, bottom-left origin) into this element's space; false when
    /// it has no canvas or its placement cannot be inverted (zero scale).
    bool ScreenToLocal(Vector2 screen, Vector2& local) const;
    bool ContainsScreenPoint(Vector2 screen) const;

    /// The frame of a child placed by `child` inside a parent with frame `parent`.
    static ElementFrame ChildFrame(const ElementFrame& parent, const RectTransform& child);
};

}  // namespace engine::ui
