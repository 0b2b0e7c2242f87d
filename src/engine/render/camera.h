#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class RenderTexture;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

/// A normalised viewport rectangle: x, y from the bottom-left, width and height, each 0..1.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
};

/// A ray from `origin` along the unit `direction`.
struct Ray {
    Vector3 origin{0.0f};
    Vector3 direction{0.0f, 0.0f, 1.0f};
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// Draws the scene from its object's pose. Every enabled camera draws each frame, lower
/// `depth` first; a disabled camera draws only when `Render()` is called. Camera space follows
/// the usual OpenGL convention (looking down −z), so view and projection overrides and clip
/// planes are given in it.
class Camera final : public Component {
    ENGINE_COMPONENT(Camera)
  public:
    Camera();
    Camera(const Camera& other);
    ~Camera() override;

    /// Vertical field of view, degrees (1..179).
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    /// Drawing order among cameras; higher draws later (on top).
    float depth = 0.0f;
    /// Part of the screen (or target texture) drawn into.
    Rect rect;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
    /// Bit per layer of the objects drawn.
    int cullingMask = -1;
    bool orthographic = false;
    /// Half the view height in metres, when orthographic.
    float orthographicSize = 5.0f;
    /// Draw into this texture instead of the screen.
    std::shared_ptr<RenderTexture> targetTexture;
    /// A camera drawing into a texture may redraw it only every Nth frame (a slow-moving map);
    /// in between the texture keeps its last picture. Cameras drawing to the screen ignore it.
    int renderEveryNthFrame = 1;
    /// Per layer, the distance beyond which its objects are not drawn (nearest point of their
    /// box from the camera); 0 leaves the layer to the far clip plane.
    std::array<float, 32> layerCullDistances{};

    /// Width / height; follows the viewport unless set.
    float aspect() const;
    void SetAspect(float a) { aspect_ = a; }
    void ResetAspect() { aspect_.reset(); }
    /// Pixel size of the viewport on its target.
    int pixelWidth() const;
    int pixelHeight() const;

    /// World to camera space; follows the transform unless set.
    Matrix4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4& m) { worldToCamera_ = m; }
    void ResetWorldToCameraMatrix() { worldToCamera_.reset(); }
    /// Camera to clip space (OpenGL clip, depth −1..1); follows the settings unless set.
    Matrix4 projectionMatrix() const;
    void SetProjectionMatrix(const Matrix4& m) { projection_ = m; }
    void ResetProjectionMatrix() { projection_.reset(); }
    /// The projection with its near plane replaced by `clipPlane` (a camera-space plane
    /// (a, b, c, d) with a·x + b·y + c·z + d = 0, facing the visible side).
    Matrix4 CalculateObliqueMatrix(const Vector4& clipPlane) const;

    /// Draws this camera now into its target (used for cameras kept disabled).
    void Render();

    /// Screen point in pixels (x right, y up from the bottom-left, z metres in front).
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    /// Viewport point (0..1 each, z metres in front).
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    /// The world point at z metres in front of the camera under screen point (x, y).
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Ray ScreenPointToRay(const Vector3& screen) const;

    /// The enabled camera tagged "MainCamera" (else the first enabled camera), or null.
    static Camera* main();
    /// The camera drawing right now (inside `OnWillRenderObject`), or null.
    static Camera* current() { return current_; }
    /// Every enabled camera on an active object, in creation order.
    static std::vector<Camera*> allCameras();

    /// Back-face culling flipped for all drawing (mirror passes).
    static inline bool invertCulling = false;

  private:
    friend class RenderSystem;
    std::optional<float> aspect_;
    std::optional<Matrix4> worldToCamera_;
    std::optional<Matrix4> projection_;
    static inline Camera* current_ = nullptr;
};

}  // namespace engine
