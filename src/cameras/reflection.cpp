/*
 * Renders a mirrored view of the scene into a texture just before a camera draws this object, then
 * hands the texture to the object's materials. OnWillRenderObject runs the pass: it obtains the
 * texture and a mirror camera, copies the viewer's settings, sets a mirrored view and a clipped
 * projection, renders, and puts the global render settings back. All viewing cameras share one
 * texture, so it holds only the latest viewer's picture, while mirror cameras are kept per viewer
 * until Release destroys them.
 */
#include "cameras/reflection.h"

#include <algorithm>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/quality_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/skybox.h"
#include "engine/render/texture.h"

namespace cameras {

using namespace engine;

namespace {

/// "Water": never part of a reflection (the surfaces themselves live there).
constexpr int kWaterLayer = 4;

// Index goes in the high 32 bits and generation in the low ones, so two objects with the same
// index but different generations get different keys.
uint64_t Key(const Object& o) {
    return (static_cast<uint64_t>(o.id().index) << 32) | o.id().generation;
}

}  // namespace

// The camera map must stay out of the copy: Release destroys every camera in it, so disabling the
// copy would otherwise take away the original's mirrors.
Reflection::Reflection(const Reflection& other)
    : Component(other),
      reflectionQuality(other.reflectionQuality),
      m_DisablePixelLights(other.m_DisablePixelLights),
      m_TextureSize(other.m_TextureSize),
      m_ClipPlaneOffset(other.m_ClipPlaneOffset),
      m_ReflectLayers(other.m_ReflectLayers),
      m_CullDistance(other.m_CullDistance),
      m_RefreshEveryNthFrame(other.m_RefreshEveryNthFrame) {}

int Reflection::TextureSizeFor(ReflectionQuality quality) {
    switch (quality) {
        case ReflectionQuality::Medium:
            return 512;
        case ReflectionQuality::High:
            return 1024;
        case ReflectionQuality::Low:
            break;
    }
    return 256;
}

void Reflection::OnWillRenderObject() {
    Renderer* rend = GetComponent<Renderer>();
    Camera* cam = Camera::current();
    if (!enabled() || !rend || !rend->enabled() || rend->sharedMaterials().empty() || !cam) return;
    // A mirror seen inside a reflection (this one or another) does not reflect again.
    if (s_InsideRendering) return;
    // With N = 3 and a picture drawn in frame 10, frames 11 and 12 return here and 13 redraws. A
    // changed quality, another viewer or a frame counter that went back also forces a redraw. Two
    // cameras seeing the mirror in turn replace each other's key, so neither gets to skip.
    if (m_RefreshEveryNthFrame > 1 && m_ReflectionTexture && drawnFor_ == Key(*cam) &&
        m_OldReflectionTextureSize == TextureSizeFor(reflectionQuality) &&
        Time::frameCount - drawnFrame_ < m_RefreshEveryNthFrame && Time::frameCount >= drawnFrame_)
        return;
    // The flag is static and cleared only at the end of the pass. A return added in between would
    // leave it set and stop every reflection from then on.
    s_InsideRendering = true;

    Camera* reflectionCamera = nullptr;
    CreateMirrorObjects(cam, reflectionCamera);

    const Vector3 pos = transform()->position();
    const Vector3 normal = transform()->up();

    const int oldPixelLightCount = QualitySettings::pixelLightCount;
    if (m_DisablePixelLights) QualitySettings::pixelLightCount = 0;

    UpdateCameraModes(cam, reflectionCamera);

    // The plane satisfies dot(normal, p) + d = 0. For a floor at height 2 facing up, d = -2 - 0.02
    // = -2.02, so the mirror lies at 2.02.
    const float d = -glm::dot(normal, pos) - m_ClipPlaneOffset;
    const Vector4 reflectionPlane(normal.x, normal.y, normal.z, d);
    Matrix4 reflection(1.0f);
    CalculateReflectionMatrix(reflection, reflectionPlane);
    const Vector3 oldPos = cam->transform()->position();
    const Vector3 newPos = Vector3(reflection * Vector4(oldPos, 1.0f));
    // World points are mirrored first and then seen through the viewer's own matrix. In the floor
    // example a viewer at height 5 has its mirrored position at 4.04 - 5 = -0.96.
    reflectionCamera->SetWorldToCameraMatrix(cam->worldToCameraMatrix() * reflection);

    // Reads the mirror camera's view matrix, so that matrix must already be set for this pass.
    const Vector4 clipPlane = CameraSpacePlane(reflectionCamera, pos, normal, 1.0f);
    reflectionCamera->SetProjectionMatrix(cam->CalculateObliqueMatrix(clipPlane));

    reflectionCamera->cullingMask = m_ReflectLayers & ~(1 << kWaterLayer);
    reflectionCamera->targetTexture = m_ReflectionTexture;
    reflectionCamera->layerCullDistances.fill(std::max(m_CullDistance, 0.0f));

    const bool oldCulling = Camera::invertCulling;
    // Mirroring reverses the winding of triangles; without the inversion, front faces would be
    // culled and back faces shown. The previous value is restored after the render.
    Camera::invertCulling = true;
    Transform* rt = reflectionCamera->transform();
    rt->SetPosition(newPos);
    const Vector3 euler = cam->transform()->eulerAngles();
    rt->SetEulerAngles(Vector3(0.0f, euler.y, euler.z));
    reflectionCamera->Render();
    drawnFor_ = Key(*cam);
    drawnFrame_ = Time::frameCount;
    rt->SetPosition(oldPos);
    Camera::invertCulling = oldCulling;

    for (const auto& mat : rend->sharedMaterials())
        if (mat && mat->HasProperty("_ReflectionTex"))
            mat->SetTexture("_ReflectionTex", m_ReflectionTexture);

    // The light count is global, so leaving it at 0 would affect whatever is drawn next.
    if (m_DisablePixelLights) QualitySettings::pixelLightCount = oldPixelLightCount;
    s_InsideRendering = false;
}

void Reflection::OnDisable() {
    Release();
}

void Reflection::Release() {
    // The texture's GPU copy is collected by the renderer once nothing holds it.
    m_ReflectionTexture.reset();
    m_OldReflectionTextureSize = 0;
    drawnFor_ = 0;
    // Cameras that no longer exist resolve to null and are skipped.
    for (auto& [key, mirror] : m_ReflectionCameras)
        if (Camera* c = mirror.Get()) Destroy(c->gameObject());
    m_ReflectionCameras.clear();
}

void Reflection::CreateMirrorObjects(Camera* currentCamera, Camera*& reflectionCamera) {
    reflectionCamera = nullptr;
    m_TextureSize = TextureSizeFor(reflectionQuality);
    if (!m_ReflectionTexture || m_OldReflectionTextureSize != m_TextureSize) {
        m_ReflectionTexture = std::make_shared<RenderTexture>(m_TextureSize, m_TextureSize, 16);
        m_ReflectionTexture->name = "__MirrorReflection" + std::to_string(id().index);
        m_OldReflectionTextureSize = m_TextureSize;
        // Mirror cameras still pointing at the old texture get the new one on their pass.
    }
    // An entry can outlive its camera. It then resolves to null, and a new camera is made and
    // stored under the same key.
    auto it = m_ReflectionCameras.find(Key(*currentCamera));
    if (it != m_ReflectionCameras.end()) reflectionCamera = it->second.Get();
    if (reflectionCamera) return;
    GameObject* go = GameObject::Create("Mirror Refl Camera id" + std::to_string(id().index) +
                                        " for " + std::to_string(currentCamera->id().index));
    reflectionCamera = go->AddComponent<Camera>();
    // It draws only when the pass asks it to.
    reflectionCamera->SetEnabled(false);
    // Gives UpdateCameraModes a Skybox to switch on and off to match the viewer's.
    go->AddComponent<Skybox>();
    go->transform()->SetPositionAndRotation(transform()->position(), transform()->rotation());
    m_ReflectionCameras[Key(*currentCamera)] = reflectionCamera;
}

void Reflection::UpdateCameraModes(Camera* src, Camera* dest) {
    if (!dest) return;
    dest->clearFlags = src->clearFlags;
    dest->backgroundColor = src->backgroundColor;
    if (src->clearFlags == CameraClearFlags::Skybox) {
        const Skybox* sky = src->GetComponent<Skybox>();
        Skybox* mysky = dest->GetComponent<Skybox>();
        if (mysky) {
            // A viewer that clears to sky without a material of its own turns the mirror's Skybox
            // off, so no material from an earlier pass lingers there.
            if (!sky || !sky->material) {
                mysky->SetEnabled(false);
            } else {
                mysky->SetEnabled(true);
                mysky->material = sky->material;
            }
        }
    }
    dest->farClipPlane = src->farClipPlane;
    dest->nearClipPlane = src->nearClipPlane;
    dest->orthographic = src->orthographic;
    dest->fieldOfView = src->fieldOfView;
    // The texture is square, so the viewer's aspect is copied explicitly to keep the reflection
    // lined up with its picture.
    dest->SetAspect(src->aspect());
    dest->orthographicSize = src->orthographicSize;
}

Vector4 Reflection::CameraSpacePlane(Camera* cam, const Vector3& pos, const Vector3& normal,
                                     float sideSign) const {
    const Vector3 offsetPos = pos + normal * m_ClipPlaneOffset;
    const Matrix4 m = cam->worldToCameraMatrix();
    const Vector3 cpos = Vector3(m * Vector4(offsetPos, 1.0f));
    // The w of 0 keeps the camera's translation out of the normal, while the point above uses 1 to
    // include it. A sideSign of -1 would flip the plane to face the other way.
    const Vector3 cnormal = glm::normalize(Vector3(m * Vector4(normal, 0.0f))) * sideSign;
    return Vector4(cnormal, -glm::dot(cpos, cnormal));
}

// Encodes p - 2 * (dot(n, p) + d) * n. For the plane (0, 1, 0, -2), element [1][1] is -1 and
// [3][1] is 4, so height 5 maps to -1 and height 2 stays put. A normal that is not unit length
// would distort the result.
void Reflection::CalculateReflectionMatrix(Matrix4& reflectionMat, const Vector4& plane) {
    const float a = plane.x, b = plane.y, c = plane.z, d = plane.w;
    // GLM is column-major: element [column][row].
    reflectionMat = Matrix4(1.0f);
    reflectionMat[0][0] = 1.0f - 2.0f * a * a;
    reflectionMat[1][0] = -2.0f * a * b;
    reflectionMat[2][0] = -2.0f * a * c;
    reflectionMat[3][0] = -2.0f * a * d;
    reflectionMat[0][1] = -2.0f * b * a;
    reflectionMat[1][1] = 1.0f - 2.0f * b * b;
    reflectionMat[2][1] = -2.0f * b * c;
    reflectionMat[3][1] = -2.0f * b * d;
    reflectionMat[0][2] = -2.0f * c * a;
    reflectionMat[1][2] = -2.0f * c * b;
    reflectionMat[2][2] = 1.0f - 2.0f * c * c;
    reflectionMat[3][2] = -2.0f * c * d;
}

}  // namespace cameras
