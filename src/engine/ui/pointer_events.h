#pragma once

#include "engine/core/math.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

/// One pointer (the mouse, or a finger) as an interface element sees it.
struct PointerEventData {
    /// -1 for the mouse, else the finger's id.
    int pointerId = -1;
    /// Screen pixels from the bottom-left, y up.
    Vector2 position{0.0f};
    /// Movement since the last frame, pixels.
    Vector2 delta{0.0f};
    /// Where the pointer went down.
    Vector2 pressPosition{0.0f};
    /// The object the pointer is over now (topmost graphic), or null.
    GameObject* hovered = nullptr;
};

/// Implemented by components that react to the pointer. The event goes to the first object,
/// from the one under the pointer up through its parents, that has a handler taking it, and to
/// every such handler on that object.
class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    enum Kind { kDown = 1, kUp = 2, kClick = 4, kEnter = 8, kExit = 16, kDrag = 32 };
    /// Which kinds this handler takes (a mask of Kind).
    virtual int pointerEvents() const { return kDown | kUp | kClick | kEnter | kExit | kDrag; }
    virtual void OnPointerDown(const PointerEventData& e) {}
    /// Sent to the object that got the down, wherever the pointer is now.
    virtual void OnPointerUp(const PointerEventData& e) {}
    /// Down and up both on this object.
    virtual void OnPointerClick(const PointerEventData& e) {}
    virtual void OnPointerEnter(const PointerEventData& e) {}
    virtual void OnPointerExit(const PointerEventData& e) {}
    /// The pointer moved while held after going down on this object.
    virtual void OnDrag(const PointerEventData& e) {}
    /// The pointer went down somewhere else (or on nothing) after this object was selected.
    virtual void OnDeselect() {}
};

}  // namespace engine::ui
