#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/platform/screen.h"
#include "engine/render/overlay_registry.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

namespace {

// A function-local static, built on first use, so it does not depend on the order in which globals
// are initialised.
std::vector<Canvas*>& ActiveList() {
    static std::vector<Canvas*> list;
    return list;
}

// Depth-first over active objects in hierarchy order, with each object's frame.
void Walk(const GameObject* go, const ElementFrame& frame,
          const std::function<void(const GameObject*, const ElementFrame&)>& fn) {
    // The parent is visited before its children, so children draw over it. The starting object's
    // own active flag is not checked here.
    fn(go, frame);
    for (Transform* child : go->transform()->children()) {
        GameObject* c = child->gameObject();
        if (!c->activeSelf()) continue;
        // An object without a RectTransform hands its parent's frame on to its children unchanged.
        const RectTransform* rt = c->GetComponent<RectTransform>();
        Walk(c, rt ? RectTransform::ChildFrame(frame, *rt) : frame, fn);
    }
}

}  // namespace

Canvas::Canvas(const Canvas& other)
    : Component(other),
      OverlaySource(other),
      referenceResolution(other.referenceResolution),
      matchWidthOrHeight(other.matchWidthOrHeight),
      keepReferenceArea(other.keepReferenceArea),
      sortingOrder(other.sortingOrder),
      screenOverride_(other.screenOverride_) {}

Canvas::~Canvas() {
    // Covers destruction without a prior OnDisable, which would leave dangling pointers in both
    // lists.
    if (registered_) {
        OverlayRegistry::Remove(this);
        std::erase(ActiveList(), this);
    }
}

const std::vector<Canvas*>& Canvas::active() {
    return ActiveList();
}

void Canvas::OnEnable() {
    if (registered_) return;
    registered_ = true;
    ActiveList().push_back(this);
    OverlayRegistry::Add(this);
}

void Canvas::OnDisable() {
    if (!registered_) return;
    registered_ = false;
    std::erase(ActiveList(), this);
    OverlayRegistry::Remove(this);
}

Vector2 Canvas::screenSize() const {
    // Both sides must be positive for the override to count; otherwise the running screen is used,
    // at least 1 pixel each way so scaleFactor never takes the log of zero.
    if (screenOverride_.x > 0 && screenOverride_.y > 0) return screenOverride_;
    return Vector2(static_cast<float>(std::max(1, Screen::width)),
                   static_cast<float>(std::max(1, Screen::height)));
}

float Canvas::scaleFactor() const {
    Vector2 screen = screenSize();
    float rw = std::max(1.0f, referenceResolution.x), rh = std::max(1.0f, referenceResolution.y);
    float match = Mathf::Clamp01(matchWidthOrHeight);
    // Blending in log space keeps a canvas halfway between width and height symmetric: twice as
    // wide and half as high gives a scale of 1.
    float logW = std::log2(screen.x / rw), logH = std::log2(screen.y / rh);
    const float scale = std::exp2(logW + (logH - logW) * match);
    return keepReferenceArea ? std::min(scale, screen.x / rw) : scale;
}

Vector2 Canvas::size() const {
    return screenSize() / scaleFactor();
}

ElementFrame Canvas::rootFrame() const {
    ElementFrame f;
    f.rect.min = Vector2(0.0f);
    f.rect.size = size();
    return f;
}

void Canvas::BuildOverlay(OverlayDrawList& list) {
    if (!isActiveAndEnabled()) return;
    Vector2 screen = screenSize();
    float scale = scaleFactor();
    // The first canvas to draw into the list sets its size; later ones leave it alone.
    if (list.screenWidth == 0) {
        list.screenWidth = static_cast<int>(screen.x);
        list.screenHeight = static_cast<int>(screen.y);
    }
    Walk(gameObject(), rootFrame(), [&](const GameObject* go, const ElementFrame& frame) {
        for (Graphic* g : go->GetComponents<Graphic>()) {
            if (!g->enabled()) continue;
            QuadWriter out(list, frame, scale, screen.y);
            g->Draw(out);
        }
    });
}

Graphic* Canvas::Raycast(Vector2 screenPoint) const {
    if (!isActiveAndEnabled()) return nullptr;
    // Pixels to canvas units; y already points up, so no flip is needed.
    Vector2 p = screenPoint / scaleFactor();
    Graphic* hit = nullptr;
    // Later in hierarchy order draws on top, so the last graphic under the point wins.
    Walk(gameObject(), rootFrame(), [&](const GameObject* go, const ElementFrame& frame) {
        for (Graphic* g : go->GetComponents<Graphic>()) {
            if (!g->enabled() || !g->raycastTarget) continue;
            // An element scaled to nothing has no inverse and covers no area.
            if (std::fabs(glm::determinant(frame.toCanvas)) < 1e-9f) continue;
            glm::vec3 local = glm::inverse(frame.toCanvas) * glm::vec3(p, 1.0f);
            if (frame.rect.Contains(Vector2(local.x, local.y))) hit = g;
        }
    });
    return hit;
}

// ---- QuadWriter ----

Vector2 QuadWriter::ToScreen(Vector2 local) const {
    // Canvas y points up and the draw list's y points down. On a 720-pixel screen at scale 2/3, y
    // = 1080 becomes 720 and then 0, the top edge.
    Vector2 c = frame_.ToCanvas(local) * scale_;
    return Vector2(c.x, screenHeight_ - c.y);
}

void QuadWriter::Rect(Vector2 mn, Vector2 mx, Vector2 uvMin, Vector2 uvMax, const Color& color,
                      const engine::Image* image, bool alphaOnly) {
    if (mx.x <= mn.x || mx.y <= mn.y) return;
    // Corners run from the top left through top right and bottom right to bottom left, and `uvs`
    // follows the same order, so `uvMin` belongs to the top left.
    Vector2 corners[4] = {ToScreen(Vector2(mn.x, mx.y)), ToScreen(mx),
                          ToScreen(Vector2(mx.x, mn.y)), ToScreen(mn)};
    Vector2 uvs[4] = {uvMin, Vector2(uvMax.x, uvMin.y), uvMax, Vector2(uvMin.x, uvMax.y)};
    list_.AddQuad(corners, uvs, color, image, alphaOnly);
}

void QuadWriter::TextureRect(Vector2 mn, Vector2 mx, Vector2 uvMin, Vector2 uvMax,
                             const Color& color, const engine::Texture* texture) {
    if (mx.x <= mn.x || mx.y <= mn.y) return;
    Vector2 corners[4] = {ToScreen(Vector2(mn.x, mx.y)), ToScreen(mx),
                          ToScreen(Vector2(mx.x, mn.y)), ToScreen(mn)};
    Vector2 uvs[4] = {uvMin, Vector2(uvMax.x, uvMin.y), uvMax, Vector2(uvMin.x, uvMax.y)};
    // The image stays null, leaving the texture as the quad's only picture.
    list_.AddQuad(corners, uvs, color, nullptr, false, texture);
}

void QuadWriter::Triangle(const Vector2 p[3], const Vector2 uv[3], const Color& color,
                          const engine::Image* image) {
    // The third point is repeated, so the quad's other half has no area.
    Vector2 corners[4] = {ToScreen(p[0]), ToScreen(p[1]), ToScreen(p[2]), ToScreen(p[2])};
    Vector2 uvs[4] = {uv[0], uv[1], uv[2], uv[2]};
    list_.AddQuad(corners, uvs, color, image, false);
}

}  // namespace engine::ui
