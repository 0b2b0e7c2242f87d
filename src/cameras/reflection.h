#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/core/core.h"

namespace engine {
class Camera;
class RenderTexture;
}  // namespace engine

namespace cameras {

enum class ReflectionQuality { Low = 0, Medium = 1, High = 2 };

/// Makes the flat surface of its object mirror the scene. Whenever a camera is about to draw
/// the object, a hidden mirror camera (one per viewing camera) draws the scene mirrored in the
/// object's plane (through the object's position, normal its up direction) into a square
/// texture, with the near plane cut along the mirror so nothing below the surface leaks in,
/// and the object's materials get it as "_ReflectionTex". Works on any flat renderer whose
/// material reads the texture ("FX/Mirror Reflection"): the sea, puddles, a showroom floor.
class Reflection : public engine::Component {
    ENGINE_COMPONENT(Reflection)
  public:
    Reflection() = default;
    /// A copy shares the settings only; it makes its own texture and mirror cameras.
    Reflection(const Reflection& other);

    ReflectionQuality reflectionQuality = ReflectionQuality::Low;
    /// Draw the reflection without per-pixel lights.
    bool m_DisablePixelLights = true;
    /// Edge of the reflection texture in pixels; set from the quality on every pass.
    int m_TextureSize = 256;
    /// How far the mirror plane is pushed along its normal, metres.
    float m_ClipPlaneOffset = 0.02f;
    /// Layers that appear in the reflection ("Water", layer 4, never does).
    int m_ReflectLayers = -1;
    /// Mirror camera per viewing camera (keyed by the viewing camera's identity).
    std::map<uint64_t, engine::Ref<engine::Camera>> m_ReflectionCameras;
    std::shared_ptr<engine::RenderTexture> m_ReflectionTexture;
    int m_OldReflectionTextureSize = 0;
    /// Set while any reflection is being drawn.
    static inline bool s_InsideRendering = false;

    /// The cheap path for slow devices (both off by default). Objects farther than this from
    /// the mirror camera stay out of the reflection (0: as far as the viewer sees).
    float m_CullDistance = 0.0f;
    /// Redraw the reflection only every Nth frame for a viewing camera: in between, while
    /// the texture still holds that camera's picture, the pass only hands it on.
    int m_RefreshEveryNthFrame = 1;

    void OnWillRenderObject() override;
    void OnDisable() override;

    /// Texture edge for a quality level.
    static int TextureSizeFor(ReflectionQuality quality);
    /// Makes (or re-makes at a new size) the texture and finds or makes the mirror camera of
    /// `currentCamera`.
    void CreateMirrorObjects(engine::Camera* currentCamera, engine::Camera*& reflectionCamera);
    /// Copies clearing, sky, clip distances and lens of `src` to `dest` (nothing without dest).
    static void UpdateCameraModes(engine::Camera* src, engine::Camera* dest);
    /// The plane through `pos` with `normal`, pushed by the clip offset, in `cam`'s space.
    engine::Vector4 CameraSpacePlane(engine::Camera* cam, const engine::Vector3& pos,
                                     const engine::Vector3& normal, float sideSign) const;
    /// The matrix that mirrors points in the plane (a, b, c, d) with unit normal (a, b, c).
    static void CalculateReflectionMatrix(engine::Matrix4& reflectionMat,
                                          const engine::Vector4& plane);

  private:
    void Release();
    /// The viewing camera whose picture the texture holds, and the frame it was drawn in.
    uint64_t drawnFor_ = 0;
    int drawnFrame_ = 0;
};

}  // namespace cameras
