#pragma once

#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/ref.h"
#include "engine/ui/pointer_events.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class Graphic;

/// The interface's event system: right after input is read each frame it hit-tests the mouse
/// (or each finger) against the enabled canvases and sends pointer down, up, click, enter,
/// exit and drag events to the elements, so every Update sees this frame's clicks. Mouse and
/// touch are the same kind of pointer.
class UISystem : public EngineSystem {
  public:
    UISystem();
    ~UISystem() override;
    static UISystem* current();

    void PollInput() override;
    void OnSceneUnloaded(Scene& scene) override;

    /// The topmost graphic under a screen point across all canvases (pixels, bottom-left
    /// origin), or null.
    static Graphic* RaycastAll(Vector2 screen);
    /// True while the mouse or any finger is over an interface element that takes the pointer
    /// (so game code can ignore clicks meant for the interface).
    bool IsPointerOverGameObject() const;
    /// The control last pressed, or null.
    GameObject* selected() const { return selected_.Get(); }

  private:
    struct Pointer {
        int id = -1;
        Vector2 position{0.0f};
        Vector2 pressPosition{0.0f};
        bool pressed = false;
        Ref<GameObject> hovered;
        Ref<GameObject> enterTarget;
        Ref<GameObject> downTarget;
        Ref<GameObject> clickTarget;
        Ref<GameObject> dragTarget;
        bool seen = false;
    };
    Pointer& PointerFor(int id);
    void Process(Pointer& p, Vector2 position, Vector2 delta, bool down, bool held, bool up);
    void Select(GameObject* go);

    std::vector<Pointer> pointers_;
    Ref<GameObject> selected_;
    /// The mouse points at the interface once it has been moved, pressed or placed anywhere
    /// but the origin where it rests before it ever reports; until then it hovers nothing and
    /// the interface is not searched for it each frame (runs without a pointer, a phone).
    bool mouseInPlay_ = false;
};

}  // namespace engine::ui
