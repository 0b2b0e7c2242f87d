/*
 * Builds a camera's view and projection matrices and converts points between world, viewport and
 * screen space through them. Unless an override is set, each matrix is worked out afresh from the
 * transform and the public fields, so a changed field takes effect on the next call. Pixel sizes
 * come from the target texture or the screen and feed the aspect ratio, and through it the
 * projection. The screen conversions only shift and scale by the viewport rectangle and leave the
 * rest to the viewport ones.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

// The target texture wins over the screen, and the fixed size keeps the conversions working while
// no render system exists.
void TargetSize(const Camera& cam, int& w, int& h) {
    if (cam.targetTexture) {
        w = cam.targetTexture->width();
        h = cam.targetTexture->height();
    } else if (RenderSystem* rs = RenderSystem::Get()) {
        w = rs->screenWidth();
        h = rs->screenHeight();
    } else {
        w = 1280;
        h = 720;
    }
}

float Sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

}  // namespace

Camera::Camera() = default;
Camera::Camera(const Camera& other) = default;
Camera::~Camera() {
    // `current()` would otherwise go on returning a destroyed camera.
    if (current_ == this) current_ = nullptr;
}

int Camera::pixelWidth() const {
    int w, h;
    TargetSize(*this, w, h);
    // Adding 0.5 before the cast rounds to the nearest pixel: 101 * 0.5 + 0.5 gives 51. The
    // minimum of 1 keeps `aspect()` and `ScreenToWorldPoint` from dividing by zero.
    return std::max(1, static_cast<int>(w * rect.width + 0.5f));
}
int Camera::pixelHeight() const {
    int w, h;
    TargetSize(*this, w, h);
    return std::max(1, static_cast<int>(h * rect.height + 0.5f));
}

float Camera::aspect() const {
    if (aspect_) return *aspect_;
    return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

Matrix4 Camera::worldToCameraMatrix() const {
    if (worldToCamera_) return *worldToCamera_;
    const Transform* t = transform();
    // Only position and rotation enter the pose, so the object's scale does not stretch the view.
    // For an unrotated camera at the origin, (0, 0, 5) ends up at (0, 0, -5).
    Matrix4 pose = glm::translate(Matrix4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
    // Our world looks along +z; camera space looks along −z, as GL projections expect.
    return glm::scale(Matrix4(1.0f), Vector3(1.0f, 1.0f, -1.0f)) * glm::inverse(pose);
}

Matrix4 Camera::projectionMatrix() const {
    if (projection_) return *projection_;
    float n = std::max(nearClipPlane, 1e-4f);
    // Both projections divide by far minus near, so far is held at least a little beyond near.
    float f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        return glm::ortho(-w, w, -h, h, n, f);
    }
    float fov = std::clamp(fieldOfView, 0.01f, 179.0f);
    return glm::perspective(fov * Mathf::Deg2Rad, aspect(), n, f);
}

Matrix4 Camera::CalculateObliqueMatrix(const Vector4& clipPlane) const {
    // Replaces the near plane by the clip plane, keeping the far plane's corner in place, so
    // depth precision stays usable (the standard oblique frustum construction).
    Matrix4 p = projectionMatrix();
    Vector4 q;
    // `q` is the frustum corner opposite the clip plane, in camera space; the signs of the plane's
    // x and y choose which corner.
    q.x = (Sign(clipPlane.x) + p[2][0]) / p[0][0];
    q.y = (Sign(clipPlane.y) + p[2][1]) / p[1][1];
    q.z = -1.0f;
    q.w = (1.0f + p[2][2]) / p[3][2];
    float d = glm::dot(clipPlane, q);
    // A plane that almost passes through that corner would make the scale below blow up, so the
    // projection is returned unchanged.
    if (std::abs(d) < 1e-12f) return p;
    Vector4 c = clipPlane * (2.0f / d);
    // glm indexes by column and then row, so these four writes replace the depth row. The 1 added
    // to z cancels the perspective w row, which is (0, 0, -1, 0).
    p[0][2] = c.x;
    p[1][2] = c.y;
    p[2][2] = c.z + 1.0f;
    p[3][2] = c.w;
    return p;
}

void Camera::Render() {
    if (RenderSystem* rs = RenderSystem::Get()) rs->RenderCamera(*this);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    Vector4 view = worldToCameraMatrix() * Vector4(world, 1.0f);
    Vector4 clip = projectionMatrix() * view;
    // In perspective, w is near zero for points level with the camera. Points behind it keep a
    // negative w, so their x and y come out mirrored; a negative z in the result tells them apart.
    float w = std::abs(clip.w) < 1e-9f ? 1e-9f : clip.w;
    return Vector3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -view.z);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector3 v = WorldToViewportPoint(world);
    int tw, th;
    TargetSize(*this, tw, th);
    return Vector3(rect.x * tw + v.x * pixelWidth(), rect.y * th + v.y * pixelHeight(), v.z);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    Matrix4 invP = glm::inverse(projectionMatrix());
    Vector4 ndc(viewport.x * 2.0f - 1.0f, viewport.y * 2.0f - 1.0f, -1.0f, 1.0f);
    Vector4 nearPoint = invP * ndc;
    nearPoint /= nearPoint.w;
    Vector3 viewPoint;
    // Orthographic x and y do not vary with depth, so only z is replaced. A projection override
    // takes the other branch whatever the flag says.
    if (orthographic && !projection_) {
        viewPoint = Vector3(nearPoint.x, nearPoint.y, -viewport.z);
    } else {
        // Scale the near-plane point to the wanted depth along the view axis.
        float depthAtNear = -nearPoint.z;
        // With the near plane at 0.3 and a wanted depth of 3, the point is scaled by 10.
        viewPoint = Vector3(nearPoint) * (viewport.z / (depthAtNear == 0.0f ? 1.0f : depthAtNear));
    }
    return Vector3(glm::inverse(worldToCameraMatrix()) * Vector4(viewPoint, 1.0f));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    int tw, th;
    TargetSize(*this, tw, th);
    return ViewportToWorldPoint(Vector3((screen.x - rect.x * tw) / pixelWidth(),
                                        (screen.y - rect.y * th) / pixelHeight(), screen.z));
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    // Two points a metre apart in depth under the same pixel give the direction, which works for
    // both kinds of projection.
    Vector3 a = ScreenToWorldPoint(Vector3(screen.x, screen.y, nearClipPlane));
    Vector3 b = ScreenToWorldPoint(Vector3(screen.x, screen.y, nearClipPlane + 1.0f));
    return Ray{a, Vec3::Normalize(b - a)};
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : FindObjectsOfType<Camera>())
        if (c->enabled()) out.push_back(c);
    return out;
}

Camera* Camera::main() {
    auto all = allCameras();
    for (Camera* c : all)
        if (c->gameObject()->CompareTag("MainCamera")) return c;
    return all.empty() ? nullptr : all.front();
}

}  // namespace engine
