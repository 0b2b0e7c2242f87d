#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/safe_call.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

namespace {

UISystem* gCurrent = nullptr;

// The first object from `go` up through its parents with an active handler for `kind`.
GameObject* FindHandler(GameObject* go, int kind) {
    // The nearest handler wins, so a press on a plain child such as a button's background or icon
    // reaches the control that owns it.
    for (; go; go = go->ParentObject()) {
        for (const auto& c : go->components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (h && (h->pointerEvents() & kind) && c->isActiveAndEnabled()) return go;
        }
    }
    return nullptr;
}

template <class Fn>
void Send(GameObject* go, int kind, Fn&& fn) {
    if (!go || !go->activeInHierarchy()) return;
    // Copy: a handler may add components or change the hierarchy.
    std::vector<Component*> list;
    for (const auto& c : go->components())
        list.push_back(c.get());
    Ref<GameObject> alive(go);
    for (Component* c : list) {
        if (!alive) return;
        auto* h = dynamic_cast<PointerHandler*>(c);
        if (!h || !(h->pointerEvents() & kind) || !c->isActiveAndEnabled()) continue;
        SafeCall(c, "pointer event", [&] { fn(h); });
    }
}

}  // namespace

UISystem::UISystem() {
    gCurrent = this;
}

UISystem::~UISystem() {
    // A newer system may have taken over as current, and it must not be cleared by the older one's
    // end.
    if (gCurrent == this) gCurrent = nullptr;
}

UISystem* UISystem::current() {
    return gCurrent;
}

Graphic* UISystem::RaycastAll(Vector2 screen) {
    std::vector<Canvas*> canvases = Canvas::active();
    // Highest sortingOrder is tried first, and the first hit ends the search. The stable sort
    // leaves canvases of equal order as Canvas::active() lists them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder > b->sortingOrder; });
    for (Canvas* c : canvases) {
        // Inner canvases are drawn and hit-tested by their outermost canvas.
        RectTransform* rt = c->GetComponent<RectTransform>();
        if (rt && rt->canvas() != c) continue;
        if (Graphic* g = c->Raycast(screen)) return g;
    }
    return nullptr;
}

bool UISystem::IsPointerOverGameObject() const {
    for (const auto& p : pointers_)
        if (p.hovered) return true;
    return false;
}

UISystem::Pointer& UISystem::PointerFor(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return p;
    // Growing the vector can move its elements, so a returned reference must not be kept across
    // another call.
    pointers_.push_back(Pointer{});
    pointers_.back().id = id;
    return pointers_.back();
}

void UISystem::Select(GameObject* go) {
    GameObject* old = selected_.Get();
    if (old == go) return;
    // Changed before the old object is told, so OnDeselect already sees the new selection.
    selected_ = go;
    if (old) Send(old, ~0, [](PointerHandler* h) { h->OnDeselect(); });
}

void UISystem::Process(Pointer& p, Vector2 position, Vector2 delta, bool down, bool held, bool up) {
    p.seen = true;
    p.position = position;
    Graphic* hit = RaycastAll(position);
    GameObject* over = hit ? hit->gameObject() : nullptr;
    p.hovered = over;

    PointerEventData e;
    e.pointerId = p.id;
    e.position = position;
    e.delta = delta;
    e.pressPosition = p.pressPosition;
    e.hovered = over;

    GameObject* enter = FindHandler(over, PointerHandler::kEnter);
    // Compares handlers, not graphics: moving between two children of one control sends no exit or
    // enter.
    if (enter != p.enterTarget.Get()) {
        Send(p.enterTarget.Get(), PointerHandler::kExit,
             [&](PointerHandler* h) { h->OnPointerExit(e); });
        p.enterTarget = enter;
        Send(enter, PointerHandler::kEnter, [&](PointerHandler* h) { h->OnPointerEnter(e); });
    }

    if (down && !p.pressed) {
        p.pressed = true;
        // The event was filled before the press was known, so both copies are set.
        p.pressPosition = e.pressPosition = position;
        p.downTarget = FindHandler(over, PointerHandler::kDown);
        p.clickTarget = FindHandler(over, PointerHandler::kClick);
        p.dragTarget = FindHandler(over, PointerHandler::kDrag);
        // A press over nothing that handles clicks or presses passes null and clears the
        // selection.
        Select(p.clickTarget ? p.clickTarget.Get() : p.downTarget.Get());
        Send(p.downTarget.Get(), PointerHandler::kDown,
             [&](PointerHandler* h) { h->OnPointerDown(e); });
    } else if (p.pressed && held && delta != Vector2(0.0f)) {
        // Goes to the target from the press, even after the pointer has left it; this lets a
        // slider follow a finger that strays.
        Send(p.dragTarget.Get(), PointerHandler::kDrag, [&](PointerHandler* h) { h->OnDrag(e); });
    }

    // Not an else branch: a press and release in the same poll send down, up and click in one
    // call.
    if (up && p.pressed) {
        p.pressed = false;
        Send(p.downTarget.Get(), PointerHandler::kUp,
             [&](PointerHandler* h) { h->OnPointerUp(e); });
        // A click needs the release over the same control that took the press.
        GameObject* clickNow = FindHandler(over, PointerHandler::kClick);
        if (clickNow && clickNow == p.clickTarget.Get())
            Send(clickNow, PointerHandler::kClick,
                 [&](PointerHandler* h) { h->OnPointerClick(e); });
        p.downTarget = p.clickTarget = p.dragTarget = nullptr;
    }
}

void UISystem::PollInput() {
    for (auto& p : pointers_)
        p.seen = false;
    const auto& touches = Input::touches();
    if (!touches.empty()) {
        // Fingers are pointers of their own; the mouse they also move is not counted twice.
        for (const Touch& t : touches) {
            bool down = t.phase == TouchPhase::Began;
            bool up = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            Process(PointerFor(t.fingerId), t.position, t.deltaPosition, down, !up, up);
        }
    } else {
        bool down = Input::GetMouseButtonDown(0);
        bool up = Input::GetMouseButtonUp(0);
        bool held = Input::GetMouseButton(0);
        const Vector2 position = Input::mousePosition(), delta = Input::mouseDelta();
        // Once true it stays true, so a mouse that later rests still keeps hovering.
        mouseInPlay_ = mouseInPlay_ || down || up || held || delta != Vector2(0.0f) ||
                       position != Vector2(0.0f);
        // A click shorter than a frame shows as down and up together.
        if (mouseInPlay_) Process(PointerFor(-1), position, delta, down, held, up);
    }
    // A finger that vanished without an end (or the mouse while fingers are down) lets go.
    for (auto& p : pointers_) {
        if (p.seen || p.id == -1) continue;
        // The release is played at the last known position, so the pressed control still gets its
        // up event.
        if (p.pressed) Process(p, p.position, Vector2(0.0f), false, false, true);
        // A finger that ended normally was still seen in that poll; its exit is sent here, one
        // poll later, before its entry is erased.
        Send(p.enterTarget.Get(), PointerHandler::kExit, [&](PointerHandler* h) {
            PointerEventData e;
            e.pointerId = p.id;
            e.position = p.position;
            h->OnPointerExit(e);
        });
        p.enterTarget = nullptr;
        p.hovered = nullptr;
    }
    std::erase_if(pointers_, [](const Pointer& p) { return !p.seen && p.id != -1; });
}

void UISystem::OnSceneUnloaded(Scene&) {
    // Pointers and selection are dropped without exit, up or deselect events.
    pointers_.clear();
    selected_ = nullptr;
}

}  // namespace engine::ui
