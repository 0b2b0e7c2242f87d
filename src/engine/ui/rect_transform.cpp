/*
 * Turns anchors, pivot, offsets and the Transform's rotation and scale into a frame: a rect around
 * the pivot plus a matrix to canvas units. ComputeFrame recurses through parentRect up to the
 * canvas's root frame, and ChildFrame adds one level on the way back. Corner and hit tests build
 * on that frame and use the canvas scale factor to convert to or from pixels. Nothing is cached,
 * so each query walks the hierarchy again.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

// Moves the lower-left corner and leaves offsetMax as it was. With size 100, pivot 0.5 and
// position 0, going from -50 to -30 gives size 80 and position 10, so the upper-right offset stays
// 50.
void RectTransform::SetOffsetMin(Vector2 value) {
    Vector2 offset = value - offsetMin();
    sizeDelta -= offset;
    anchoredPosition += offset * (Vector2(1.0f) - pivot);
}

void RectTransform::SetOffsetMax(Vector2 value) {
    Vector2 offset = value - offsetMax();
    sizeDelta += offset;
    anchoredPosition += offset * pivot;
}

void RectTransform::Stretch() {
    anchorMin = Vector2(0.0f);
    anchorMax = Vector2(1.0f);
    anchoredPosition = Vector2(0.0f);
    sizeDelta = Vector2(0.0f);
}

void RectTransform::Place(Vector2 anchor, Vector2 position, Vector2 size) {
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
}

// Maps angles above 180 to negative ones, so 270 reads as -90.
float RectTransform::rotation() const {
    float z = transform()->localEulerAngles().z;
    return z > 180.0f ? z - 360.0f : z;
}

void RectTransform::SetRotation(float degrees) {
    Vector3 e = transform()->localEulerAngles();
    transform()->SetLocalEulerAngles(Vector3(e.x, e.y, degrees));
}

// The canvas test comes first, so a canvas object's own RectTransform is not returned as a parent.
RectTransform* RectTransform::parentRect() const {
    for (GameObject* go = gameObject()->ParentObject(); go; go = go->ParentObject()) {
        if (go->GetComponent<Canvas>()) return nullptr;
        if (auto* r = go->GetComponent<RectTransform>()) return r;
    }
    return nullptr;
}

Canvas* RectTransform::canvas() const {
    // The outermost canvas draws everything below it.
    Canvas* found = nullptr;
    for (GameObject* go = gameObject(); go; go = go->ParentObject())
        if (auto* c = go->GetComponent<Canvas>()) found = c;
    return found;
}

ElementFrame RectTransform::ChildFrame(const ElementFrame& parent, const RectTransform& child) {
    const Vector2 ps = parent.rect.size;
    // Anchors are offset by the parent's rect.min because its space has the origin at its pivot,
    // not at its corner. For a parent 200 wide with min 0, anchors 0 to 1, sizeDelta -20 and pivot
    // 0.5 give size 180, pivot at 100 and a local rect starting at -90.
    Vector2 aMin = parent.rect.min + child.anchorMin * ps;
    Vector2 aMax = parent.rect.min + child.anchorMax * ps;
    Vector2 size = (child.anchorMax - child.anchorMin) * ps + child.sizeDelta;
    Vector2 pivotPos = aMin + (aMax - aMin) * child.pivot + child.anchoredPosition;

    const Transform* t = child.transform();
    float radians = t->localEulerAngles().z * Mathf::Deg2Rad;
    Vector3 scale = t->localScale();
    float c = std::cos(radians), s = std::sin(radians);
    // Column-major: translate to the pivot, then rotate, then scale.
    glm::mat3 local(c * scale.x, s * scale.x, 0.0f, -s * scale.y, c * scale.y, 0.0f, pivotPos.x,
                    pivotPos.y, 1.0f);
    ElementFrame f;
    f.rect.min = -child.pivot * size;
    f.rect.size = size;
    f.toCanvas = parent.toCanvas * local;
    return f;
}

ElementFrame RectTransform::ComputeFrame() const {
    // The outermost canvas takes its root frame directly, ignoring its own anchors.
    if (Canvas* own = gameObject()->GetComponent<Canvas>(); own && own == canvas())
        return own->rootFrame();
    ElementFrame base;
    if (RectTransform* parent = parentRect())
        base = parent->ComputeFrame();
    else if (Canvas* c = canvas())
        base = c->rootFrame();
    return ChildFrame(base, *this);
}

void RectTransform::GetCanvasCorners(Vector2 corners[4]) const {
    ElementFrame f = ComputeFrame();
    Vector2 mn = f.rect.min, mx = f.rect.max();
    corners[0] = f.ToCanvas(mn);
    corners[1] = f.ToCanvas(Vector2(mn.x, mx.y));
    corners[2] = f.ToCanvas(mx);
    corners[3] = f.ToCanvas(Vector2(mx.x, mn.y));
}

void RectTransform::GetScreenCorners(Vector2 corners[4]) const {
    GetCanvasCorners(corners);
    float scale = canvas() ? canvas()->scaleFactor() : 1.0f;
    for (int i = 0; i < 4; ++i)
        corners[i] *= scale;
}

Vector2 RectTransform::ScreenCenter() const {
    Vector2 c[4];
    GetScreenCorners(c);
    // Opposite corners share the centre as their midpoint, even when the element is rotated.
    return (c[0] + c[2]) * 0.5f;
}

bool RectTransform::ScreenToLocal(Vector2 screen, Vector2& local) const {
    Canvas* c = canvas();
    if (!c) return false;
    ElementFrame f = ComputeFrame();
    // A zero scale on this element or an ancestor makes the matrix singular; `local` is then left
    // unwritten.
    if (std::fabs(glm::determinant(f.toCanvas)) < 1e-9f) return false;
    glm::vec3 p = glm::inverse(f.toCanvas) * glm::vec3(screen / c->scaleFactor(), 1.0f);
    local = Vector2(p.x, p.y);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
    Vector2 local;
    return ScreenToLocal(screen, local) && rect().Contains(local);
}

}  // namespace engine::ui
