#include "engine/render/render_system.h"

#include "engine/render/overlay_registry.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/safe_call.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/overlay.h"
#include "engine/render/particle_system.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/skybox.h"
#include "engine/render/texture.h"

namespace engine {

namespace GpuGarbage {
namespace {
// A function-local static is made on first use, so an id can be queued whatever the order in which
// other static objects are initialised.
std::vector<uint64_t>& Meshes() {
    static std::vector<uint64_t> v;
    return v;
}
std::vector<uint64_t>& Textures() {
    static std::vector<uint64_t> v;
    return v;
}
}  // namespace
void ReleaseMesh(uint64_t id) {
    Meshes().push_back(id);
}
void ReleaseTexture(uint64_t id) {
    Textures().push_back(id);
}
// After the swap the queues hold whatever the caller passed in, so they are cleared; the old
// contents of both arguments are dropped, not added to.
void Take(std::vector<uint64_t>& meshes, std::vector<uint64_t>& textures) {
    meshes.swap(Meshes());
    textures.swap(Textures());
    Meshes().clear();
    Textures().clear();
}
// Counts from 1, so 0 is not handed out as an id.
uint64_t NextId() {
    static uint64_t next = 0;
    return ++next;
}
}  // namespace GpuGarbage

namespace Overlay {
void Build(OverlayDrawList& list, int screenWidth, int screenHeight) {
    list.Clear();
    list.screenWidth = screenWidth;
    list.screenHeight = screenHeight;
    // A source may add or remove sources while building; draw only those still registered.
    auto sources = OverlayRegistry::Sources();
    for (OverlaySource* s : sources) {
        // The list is fetched again for each source because the previous one may have changed it;
        // a source added during the loop is first drawn by the next build.
        auto now = OverlayRegistry::Sources();
        if (std::find(now.begin(), now.end(), s) != now.end()) s->BuildOverlay(list);
    }
}
}  // namespace Overlay

namespace {

// The system built last. The destructor clears it only if it still points at the object being
// destroyed, so an older system going away does not hide a newer one.
RenderSystem* gInstance = nullptr;
RenderSystem::PoseInterpolator gInterpolator;

// Six clip planes taken from a view-projection matrix, with their normals pointing inwards. They
// are left unnormalised because only the sign of the plane test is used.
struct Frustum {
    Vector4 planes[6];
    explicit Frustum(const Matrix4& m) {
        // glm stores columns, so row i is collected from element i of each column. A point is
        // inside when -w <= x, y, z <= w, and each sum or difference with row 3 is one of those
        // six tests.
        auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        planes[0] = row(3) + row(0);
        planes[1] = row(3) - row(0);
        planes[2] = row(3) + row(1);
        planes[3] = row(3) - row(1);
        planes[4] = row(3) + row(2);
        planes[5] = row(3) - row(2);
    }
    bool Intersects(const Bounds& b) const {
        Vector3 lo = b.min(), hi = b.max();
        for (const auto& p : planes) {
            // Takes the box corner furthest along the plane's normal. If even that corner is
            // behind the plane, the whole box is outside.
            Vector3 v(p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z);
            if (glm::dot(Vector3(p), v) + p.w < 0.0f) return false;
        }
        // Can also be reached by a box that lies outside near a frustum corner without being fully
        // behind any one plane; it costs a draw but hides nothing.
        return true;
    }
};

/// Levels of detail are placed for pixels of this angle (a 720-line picture 66 degrees high, so
/// the race camera keeps them where they are); a perspective camera with wider ones (a small
/// render texture) takes coarser levels sooner.
constexpr float kLevelPixel = 0.0016f;

/// Solid things are drawn in bands of this depth, nearest band first.
int NearBand(float distance) {
    constexpr float kBand = 25.0f;
    // 10 and 20 metres both give band 0, and 30 metres gives band 1. The cap keeps huge distances
    // within the range of int.
    return static_cast<int>(std::min(distance, 1.0e6f) / kBand);
}

bool InMask(int mask, int layer) {
    // The range test comes first because shifting by a negative count or by 32 and more is
    // undefined.
    return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0;
}

/// Everything drawable on active objects of the loaded scenes, in creation order.
struct SceneContents {
    std::vector<Renderer*> renderers;
    std::vector<ParticleSystem*> particles;
    std::vector<Camera*> cameras;
    Light* sun = nullptr;
};

SceneContents GatherNow() {
    SceneContents out;
    auto live = [](const Component* c) {
        return c->enabled() && c->gameObject()->activeInHierarchy();
    };
    for (Scene* scene : SearchScenes()) {
        for (Component* c : scene->ComponentsOfType<Renderer>())
            if (live(c)) out.renderers.push_back(static_cast<Renderer*>(c));
        for (Component* c : scene->ComponentsOfType<ParticleSystem>())
            if (live(c)) out.particles.push_back(static_cast<ParticleSystem*>(c));
        for (Component* c : scene->ComponentsOfType<Camera>())
            if (live(c)) out.cameras.push_back(static_cast<Camera*>(c));
        // The first live light in scene order becomes the sun, and later scenes are not searched
        // once one is found.
        if (!out.sun)
            for (Component* c : scene->ComponentsOfType<Light>())
                if (live(c)) {
                    out.sun = static_cast<Light*>(c);
                    break;
                }
    }
    return out;
}

// One gathering serves the whole frame (shadows and every camera); objects are only destroyed
// after the frame, so its pointers stay valid. Renders on demand outside a frame gather afresh.
SceneContents gFrameContents;
bool gFrameContentsValid = false;

// Returns the shared object, not a copy. While the valid flag is off, each call refills it, so
// treat the result as good only until the next call.
const SceneContents& Gather() {
    if (!gFrameContentsValid) gFrameContents = GatherNow();
    return gFrameContents;
}

const Material* DefaultSky() {
    // Held for the life of the program, so the raw pointer placed in a view pass stays valid.
    static std::shared_ptr<Material> sky = SkyMaterials::Day();
    return sky.get();
}

/// The camera's matrices, viewport, clearing and sky; false when its viewport is empty.
bool SetUpView(Camera& camera, ViewPass& pass, int screenWidth, int screenHeight) {
    pass.view = camera.worldToCameraMatrix();
    pass.projection = camera.projectionMatrix();
    pass.cameraPosition = Vector3(glm::inverse(pass.view)[3]);
    {
        float n = std::max(camera.nearClipPlane, 1e-4f);
        float f = std::max(camera.farClipPlane, n + 1e-3f);
        pass.skyProjection = glm::perspective(
            std::clamp(camera.fieldOfView, 1.0f, 179.0f) * Mathf::Deg2Rad, camera.aspect(), n, f);
    }
    pass.target = camera.targetTexture.get();
    int tw = pass.target ? pass.target->width() : screenWidth;
    int th = pass.target ? pass.target->height() : screenHeight;
    Rect r = camera.rect;
    float x0 = std::clamp(r.x, 0.0f, 1.0f), y0 = std::clamp(r.y, 0.0f, 1.0f);
    float x1 = std::clamp(r.x + r.width, 0.0f, 1.0f), y1 = std::clamp(r.y + r.height, 0.0f, 1.0f);
    pass.viewport[0] = static_cast<int>(x0 * tw + 0.5f);
    pass.viewport[1] = static_cast<int>(y0 * th + 0.5f);
    pass.viewport[2] = std::max(0, static_cast<int>(x1 * tw + 0.5f) - pass.viewport[0]);
    pass.viewport[3] = std::max(0, static_cast<int>(y1 * th + 0.5f) - pass.viewport[1]);
    if (pass.viewport[2] == 0 || pass.viewport[3] == 0) return false;
    pass.clearColor = camera.clearFlags == CameraClearFlags::Skybox ||
                      camera.clearFlags == CameraClearFlags::SolidColor;
    pass.clearDepth = camera.clearFlags != CameraClearFlags::Nothing;
    pass.background = camera.backgroundColor;
    if (camera.clearFlags == CameraClearFlags::Skybox) {
        auto* own = camera.gameObject()->GetComponent<Skybox>();
        if (own && own->enabled() && own->material)
            pass.sky = own->material.get();
        else if (RenderSettings::skybox)
            pass.sky = RenderSettings::skybox.get();
        else
            pass.sky = DefaultSky();
    }
    pass.invertCulling = Camera::invertCulling;
    return true;
}

/// The sun, ambient light, fog and shadows of a view.
void SetUpLighting(const SceneContents& contents, ViewPass& pass, bool shadowsEnabled) {
    Light* sun = contents.sun;
    pass.lit = sun && QualitySettings::pixelLightCount > 0;
    if (sun) {
        pass.lightDirection = Vec3::Normalize(sun->transform()->forward());
        pass.lightColor = sun->color * sun->intensity;
    }
    if (!pass.lit) pass.lightColor = Color(0.0f);
    pass.ambientSky = RenderSettings::ambientSkyColor * RenderSettings::ambientIntensity;
    pass.ambientGround = RenderSettings::ambientGroundColor * RenderSettings::ambientIntensity;
    pass.fog = RenderSettings::fog;
    pass.fogMode = static_cast<int>(RenderSettings::fogMode);
    pass.fogColor = RenderSettings::fogColor;
    pass.fogDensity = RenderSettings::fogDensity;
    pass.fogStart = RenderSettings::fogStartDistance;
    pass.fogEnd = RenderSettings::fogEndDistance;
    pass.shadows = shadowsEnabled && pass.lit;
}

/// The renderers the camera sees: on its layers, in its frustum, nearer than its cull distance
/// for the layer and not smaller than a few pixels. Each is prepared for drawing.
std::vector<Renderer*> VisibleRenderers(const Camera& camera, const SceneContents& contents,
                                        const Frustum& frustum, const Vector3& eye,
                                        float minimumSize) {
    std::vector<Renderer*> visible;
    for (Renderer* rd : contents.renderers) {
        const int layer = rd->gameObject()->layer;
        if (!InMask(camera.cullingMask, layer)) continue;
        rd->PrepareForRender();
        const Mesh* mesh = rd->RenderMesh();
        if (!mesh || rd->sharedMaterials().empty()) continue;
        const Bounds box = rd->bounds();
        if (!frustum.Intersects(box)) continue;
        const float cull = camera.layerCullDistances[static_cast<size_t>(layer & 31)];
        const float distance = box.Distance(eye);
        if (cull > 0.0f && distance > cull) continue;
        const float size = glm::length(box.size);
        if (size < minimumSize * (camera.orthographic ? 1.0f : distance)) continue;
        visible.push_back(rd);
    }
    return visible;
}

/// Opaque items by queue, then near to far in steps and by shader and material within a step;
/// blended ones by queue, then far to near.
void SortDrawItems(ViewPass& pass) {
    std::stable_sort(pass.opaque.begin(), pass.opaque.end(),
                     [](const DrawItem& a, const DrawItem& b) {
                         int qa = a.material->renderQueue(), qb = b.material->renderQueue();
                         if (qa != qb) return qa < qb;
                         // Near to far in steps, and by shader and material within a step.
                         const int da = NearBand(a.nearDistance), db = NearBand(b.nearDistance);
                         if (da != db) return da < db;
                         if (a.material->shader() != b.material->shader())
                             return a.material->shader() < b.material->shader();
                         return a.material < b.material;
                     });
    std::stable_sort(pass.transparent.begin(), pass.transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) {
                         int qa = a.material->renderQueue(), qb = b.material->renderQueue();
                         if (qa != qb) return qa < qb;
                         return a.distance > b.distance;
                     });
}

}  // namespace

RenderSystem::RenderSystem(std::unique_ptr<RenderDevice> device, Window* window, int width,
                           int height, bool null)
    : device_(std::move(device)), window_(window), width_(width), height_(height), null_(null) {
    gInstance = this;
    if (window_) {
        // The size is copied before window_ is cleared, because screenWidth and screenHeight fall
        // back to the stored values once there is no window.
        window_->SetCloseListener([this] {
            // The GL objects go with the context; draw nothing from here on.
            width_ = window_->width();
            height_ = window_->height();
            device_ = CreateNullRenderDevice();
            window_ = nullptr;
            null_ = true;
        });
        window_->SetContextLostListener([this] {
            Log::Warning("The GPU context was lost; sending every mesh and texture again");
            DeviceLost();
        });
    }
}

RenderSystem::~RenderSystem() {
    if (gInstance == this) gInstance = nullptr;
    // The listeners capture this object, so they must be removed before it goes away. After a
    // close window_ is already null and nothing is left to undo.
    if (window_) {
        window_->SetCloseListener(nullptr);
        window_->SetContextLostListener(nullptr);
        window_->SetHasRenderer(false);
    }
}

std::unique_ptr<RenderSystem> RenderSystem::CreateForWindow(Window& window, std::string& error) {
    auto device = CreateGlRenderDevice(window, error);
    if (!device) return nullptr;
    window.SetHasRenderer(true);
    Log::Info("Drawing with " + device->Describe());
    return std::unique_ptr<RenderSystem>(
        new RenderSystem(std::move(device), &window, window.width(), window.height(), false));
}

// There is no window, but the system does not count as null, so the full drawing path runs against
// the given device at a fixed size.
std::unique_ptr<RenderSystem> RenderSystem::CreateWithDevice(std::unique_ptr<RenderDevice> device,
                                                             int width, int height) {
    return std::unique_ptr<RenderSystem>(
        new RenderSystem(std::move(device), nullptr, width, height, false));
}

// Replaces the device with the given one or, if none is given and there is a window, with a new GL
// one. When neither is available it falls back to the null device and returns false, so later
// calls still have a device to talk to.
bool RenderSystem::DeviceLost(std::unique_ptr<RenderDevice> fresh) {
    // Forgetting the versions makes every mesh and texture look unsent, so each goes to the new
    // device when next drawn. It also keeps CollectGarbage from releasing ids there that only the
    // old device knew.
    meshVersions_.clear();
    textureVersions_.clear();
    if (!fresh && window_ && !null_) {
        std::string error;
        fresh = CreateGlRenderDevice(*window_, error);
        if (!fresh) Log::Error("The GPU context was lost and no new one could be made: " + error);
    }
    if (!fresh) {
        device_ = CreateNullRenderDevice();
        null_ = true;
        return false;
    }
    device_ = std::move(fresh);
    return true;
}

std::unique_ptr<RenderSystem> RenderSystem::CreateNull(int width, int height) {
    return std::unique_ptr<RenderSystem>(
        new RenderSystem(CreateNullRenderDevice(), nullptr, width, height, true));
}

RenderSystem* RenderSystem::Get() {
    return gInstance;
}

void RenderSystem::SetPoseInterpolator(PoseInterpolator fn) {
    gInterpolator = std::move(fn);
}

int RenderSystem::screenWidth() const {
    return window_ ? std::max(window_->width(), 1) : width_;
}
int RenderSystem::screenHeight() const {
    return window_ ? std::max(window_->height(), 1) : height_;
}

void RenderSystem::OnSceneUnloaded(Scene&) {
    // Fog, ambient light and sky belong to the scene that set them.
    RenderSettings::Reset();
}

void RenderSystem::CollectGarbage() {
    std::vector<uint64_t> meshes, textures;
    GpuGarbage::Take(meshes, textures);
    for (uint64_t id : meshes) {
        // erase returns 0 for an id that was never sent to this device, so only copies it was
        // given are released.
        if (meshVersions_.erase(id)) device_->ReleaseMesh(id);
    }
    for (uint64_t id : textures) {
        if (textureVersions_.erase(id)) device_->ReleaseTexture(id);
    }
}

void RenderSystem::EnsureMesh(const Mesh& mesh) {
    // A new id starts with version 0 here, so this relies on a mesh that needs sending having a
    // version other than 0.
    auto& seen = meshVersions_[mesh.gpuId()];
    if (seen == mesh.version()) return;
    seen = mesh.version();
    device_->UploadMesh(mesh);
    ++stats_.meshUploads;
    // The GPU holds it now; a mesh that can make its arrays again need not keep them.
    if (!null_) mesh.ReleaseArrays();
}

void RenderSystem::EnsureTexture(const Texture* texture) {
    if (!texture) return;
    uint64_t version = 0;
    // Render textures carry their own version and are sent at full size, since the quality limit
    // applies only to ordinary pictures. An ordinary texture without a width has nothing to send
    // yet and is not recorded, so it is tried again later.
    if (texture->isRenderTexture())
        version = static_cast<const RenderTexture*>(texture)->version();
    else if (texture->width() > 0)
        version = texture->imageVersion();
    else
        return;
    auto& seen = textureVersions_[texture->gpuId()];
    if (seen == version) return;
    seen = version;
    device_->UploadTexture(*texture, texture->isRenderTexture() ? 0 : textureLimit_);
    ++stats_.textureUploads;
    // The GPU holds it now; a texture that can paint its picture again need not keep it.
    if (!null_) texture->ReleaseImage();
}

void RenderSystem::EnsureMaterial(const Material* material) {
    if (!material) return;
    // Only these names are looked up. A shader that samples a texture under another name needs
    // that name added here, or this path will not send the texture.
    for (const char* p :
         {"_MainTex", "_Control", "_Splat0", "_Splat1", "_Splat2", "_Splat3", "_ReflectionTex"})
        if (auto t = material->GetTexture(p)) EnsureTexture(t.get());
}

// Gives the pose to draw with, between simulation steps when an interpolator is set. If the
// interpolator has no answer for an object, its local pose is combined with the parent's result
// from this same method, so a wheel on an interpolated car follows the drawn car and not the car's
// latest simulated pose.
Matrix4 RenderSystem::WorldMatrix(const GameObject& object) const {
    if (!gInterpolator) return object.transform()->localToWorldMatrix();
    Matrix4 m;
    if (gInterpolator(object, alpha_, m)) return m;
    const Transform* t = object.transform();
    Matrix4 local = glm::translate(Matrix4(1.0f), t->localPosition()) *
                    glm::mat4_cast(t->localRotation()) * glm::scale(Matrix4(1.0f), t->localScale());
    GameObject* parent = object.ParentObject();
    return parent ? WorldMatrix(*parent) * local : local;
}

void RenderSystem::Render(float alpha) {
    alpha_ = std::clamp(alpha, 0.0f, 1.0f);
    CollectGarbage();
    if (null_ && !drawWithoutDevice_) {
        stats_.cameras = stats_.drawCalls = stats_.shadowCasters = 0;
        stats_.triangles = 0;
        ++stats_.frames;
        return;
    }
    inFrame_ = true;
    if (QualitySettings::globalTextureMipmapLimit != textureLimit_) {
        // Textures are re-sent at the new size as they are next drawn.
        textureLimit_ = std::clamp(QualitySettings::globalTextureMipmapLimit, 0, 4);
        for (auto& [id, version] : textureVersions_)
            version = 0;
    }
    stats_.cameras = stats_.drawCalls = stats_.shadowCasters = 0;
    stats_.triangles = 0;

    gFrameContentsValid = false;
    const SceneContents& contents = Gather();
    gFrameContentsValid = true;
    // After the gather: the GL device shows the previous frame only when this one first draws
    // on the screen, so a software rasterizer fills it in while this one is stepped and gathered.
    device_->BeginFrame(screenWidth(), screenHeight());
    for (Renderer* r : contents.renderers)
        r->visible_ = false;

    std::vector<Camera*> cameras = contents.cameras;
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });

    shadowsReady_ = false;
    Camera* focus = Camera::main();
    DrawShadows(focus ? focus : (cameras.empty() ? nullptr : cameras.back()));

    for (Camera* c : cameras) {
        // An earlier camera's hooks may have switched this one off or destroyed it.
        if (!c->enabled() || c->IsPendingDestroy()) continue;
        if (c->targetTexture && c->renderEveryNthFrame > 1 &&
            stats_.frames % c->renderEveryNthFrame != 0)
            continue;
        RenderCamera(*c);
    }

    OverlayDrawList overlay;
    Overlay::Build(overlay, screenWidth(), screenHeight());
    device_->DrawOverlay(overlay);
    device_->EndFrame();
    ++stats_.frames;
    inFrame_ = false;
    gFrameContentsValid = false;
}

// Leaves its result in shadow_, which RenderCamera reads. Every early return leaves the fresh pass
// disabled, so views are then drawn without shadows.
void RenderSystem::DrawShadows(Camera* focus) {
    // Set before the early returns, so a frame without shadows does not try again for each camera.
    shadowsReady_ = true;
    shadow_ = ShadowPass();
    if (!focus || QualitySettings::shadows == ShadowQuality::Disable) return;
    const SceneContents& contents = Gather();
    Light* sun = contents.sun;
    if (!sun || sun->shadows == LightShadows::None || sun->intensity <= 0.0f) return;

    Vector3 dir = Vec3::Normalize(sun->transform()->forward());
    // Without a direction the light's view matrix could not be built.
    if (dir == Vector3(0.0f)) return;
    float distance = std::max(QualitySettings::shadowDistance, 5.0f);
    Vector3 camPos = focus->transform()->position();
    // The box reaches from a fifth of the distance behind the camera to the full distance ahead.
    // At 120 metres the centre is 48 metres ahead and the radius 72, covering -24 to 120.
    Vector3 centre = camPos + focus->transform()->forward() * (distance * 0.4f);
    float radius = distance * 0.6f;
    // For a nearly vertical light the usual up vector would be almost parallel to the view
    // direction, and lookAt would get a cross product close to zero.
    Vector3 up = std::abs(dir.y) > 0.99f ? Vec3::forward : Vec3::up;
    int res = std::clamp(QualitySettings::shadowResolution, 256, 4096);
    Matrix4 view = glm::lookAt(centre - dir * radius * 2.0f, centre, up);
    // Move the box in whole texels so shadow edges do not crawl as the camera moves.
    float texel = radius * 2.0f / static_cast<float>(res);
    Vector4 c = view * Vector4(centre, 1.0f);
    Vector2 snapped(std::floor(c.x / texel) * texel, std::floor(c.y / texel) * texel);
    Matrix4 proj = glm::ortho(snapped.x - radius, snapped.x + radius, snapped.y - radius,
                              snapped.y + radius, 0.1f, radius * 4.0f);
    shadow_.lightViewProj = proj * view;
    shadow_.resolution = res;
    shadow_.strength = std::clamp(sun->shadowStrength, 0.0f, 1.0f);
    // The receiver's depth offset in the map's 0..1 depth units.
    shadow_.bias = sun->shadowBias * texel / (radius * 4.0f - 0.1f);

    Frustum frustum(shadow_.lightViewProj);
    std::vector<DrawItem> casters;
    int nullCasters = 0;
    for (Renderer* r : contents.renderers) {
        if (!r->castShadows || !InMask(sun->cullingMask, r->gameObject()->layer)) continue;
        if (null_) {
            // Without a device only the count matters: no culling, no matrices.
            ++nullCasters;
            continue;
        }
        // Kept ahead of the mesh and bounds queries so that they see what it prepares.
        r->PrepareForRender();
        const Mesh* mesh = r->RenderMeshAt(camPos);
        if (!mesh || mesh->triangleCount() == 0) continue;
        Bounds b = r->bounds();
        // Compares the box diagonal with the size of shadow texels. With texels of 0.07 metres and
        // a limit of 1.5, things under about 0.1 metres across cast nothing.
        if (glm::length(b.size) < texel * QualitySettings::smallObjectCullPixels) continue;
        // Casters behind the box's near side still throw shadows into it.
        Bounds grown(b.center - dir * (radius), b.size + glm::abs(dir) * radius * 2.0f);
        if (!frustum.Intersects(b) && !frustum.Intersects(grown)) continue;
        Matrix4 model = WorldMatrix(*r->gameObject());
        const auto& mats = r->sharedMaterials();
        for (size_t i = 0; i < mats.size(); ++i) {
            if (!mats[i] || mats[i]->isTransparent()) continue;
            if (mats[i]->shader() == ShaderKind::Skybox) continue;
            DrawItem item;
            item.mesh = mesh;
            // Surplus materials draw the last sub-mesh again: three materials on two sub-meshes
            // give 0, 1, 1. Sub-meshes without a material are not drawn.
            item.subMesh = std::min<int>(static_cast<int>(i), mesh->subMeshCount() - 1);
            item.model = model;
            item.material = mats[i].get();
            casters.push_back(item);
        }
    }
    if (null_) {
        // This count is of renderers, while the real path below counts one caster for each
        // material drawn.
        shadow_.enabled = nullCasters > 0;
        stats_.shadowCasters = nullCasters;
        return;
    }
    if (casters.empty()) return;
    for (const auto& item : casters)
        EnsureMesh(*item.mesh);
    shadow_.enabled = true;
    stats_.shadowCasters = static_cast<int>(casters.size());
    device_->DrawShadowMap(shadow_, casters);
}

void RenderSystem::RenderCamera(Camera& camera) {
    if (!camera.gameObject() || !camera.gameObject()->activeInHierarchy()) return;
    if (!shadowsReady_) DrawShadows(&camera);
    Camera* previous = Camera::current_;
    Camera::current_ = &camera;
    ViewPass pass;
    if (!SetUpView(camera, pass, screenWidth(), screenHeight())) {
        Camera::current_ = previous;
        return;
    }
    const SceneContents& contents = Gather();
    SetUpLighting(contents, pass, shadow_.enabled);

    const Matrix4 viewProj = pass.projection * pass.view;
    Frustum frustum(viewProj);
    Vector3 eye = pass.cameraPosition;
    // What one pixel spans: an angle (perspective) or metres (orthographic).
    const float pixel = camera.orthographic
                            ? 2.0f * camera.orthographicSize / static_cast<float>(pass.viewport[3])
                            : std::clamp(camera.fieldOfView, 1.0f, 179.0f) * Mathf::Deg2Rad /
                                  static_cast<float>(pass.viewport[3]);
    const float minimumSize = pixel * std::max(QualitySettings::smallObjectCullPixels, 0.0f);
    const float levelScale = camera.orthographic ? 1.0f : std::max(pixel / kLevelPixel, 1.0f);
    const std::vector<Renderer*> visible =
        VisibleRenderers(camera, contents, frustum, eye, minimumSize);
    RunRenderHooks(visible);
    QueueRenderers(visible, pass, eye, levelScale);
    QueueParticles(camera, contents.particles, viewProj, pass);
    SortDrawItems(pass);
    PrepareDrawItems(pass);
    if (pass.target) EnsureTexture(pass.target);
    if (pass.sky) EnsureMaterial(pass.sky);
    ++stats_.cameras;
    device_->DrawView(pass);
    Camera::current_ = previous;
}

void RenderSystem::RunRenderHooks(const std::vector<Renderer*>& visible) {
    // Hooks first, all of them, so a hook that renders another camera (a mirror) does so
    // before this camera draws anything.
    for (Renderer* rd : visible) {
        rd->visible_ = true;
        GameObject* go = rd->gameObject();
        std::vector<Component*> hooks;
        for (const auto& c : go->components())
            hooks.push_back(c.get());
        for (Component* c : hooks) {
            if (!c->enabled()) continue;
            // A failing hook must not stop the frame; say which object it was.
            SafeCall(c, "OnWillRenderObject", [&] { c->OnWillRenderObject(); });
        }
    }
}

void RenderSystem::QueueRenderers(const std::vector<Renderer*>& visible, ViewPass& pass,
                                  const Vector3& eye, float levelScale) {
    // A receiver wholly outside the shadow map's box is drawn without the lookup: every pixel
    // of it would find itself outside the map and stay lit.
    const Frustum shadowBox(shadow_.lightViewProj);
    for (Renderer* rd : visible) {
        if (!rd->enabled() || !rd->gameObject()->activeInHierarchy()) continue;
        const Mesh* mesh = rd->RenderMeshAt(eye, levelScale);
        if (!mesh || mesh->triangleCount() == 0) continue;
        Matrix4 model = WorldMatrix(*rd->gameObject());
        const Bounds box = rd->bounds();
        const bool shadowed = pass.shadows && rd->receiveShadows && shadowBox.Intersects(box);
        Vector3 centre = box.center;
        float dist = glm::dot(centre - eye, centre - eye);
        const float nearDistance = box.Distance(eye);
        const auto& mats = rd->sharedMaterials();
        for (size_t i = 0; i < mats.size(); ++i) {
            if (!mats[i]) continue;
            DrawItem item;
            item.mesh = mesh;
            item.subMesh = std::min<int>(static_cast<int>(i), mesh->subMeshCount() - 1);
            item.model = model;
            item.material = mats[i].get();
            item.castShadows = rd->castShadows;
            item.receiveShadows = shadowed;
            item.distance = dist;
            item.nearDistance = nearDistance;
            (item.material->isTransparent() ? pass.transparent : pass.opaque).push_back(item);
        }
    }
}

void RenderSystem::QueueParticles(const Camera& camera,
                                  const std::vector<ParticleSystem*>& particles,
                                  const Matrix4& viewProj, ViewPass& pass) {
    const Frustum frustum(viewProj);
    const Vector3 eye = pass.cameraPosition;
    Matrix4 invView = glm::inverse(pass.view);
    Vector3 camRight = Vec3::Normalize(Vector3(invView[0]));
    Vector3 camUp = Vec3::Normalize(Vector3(invView[1]));
    for (ParticleSystem* ps : particles) {
        if (ps->particles_.empty() || !ps->material) continue;
        if (!InMask(camera.cullingMask, ps->gameObject()->layer)) continue;
        std::vector<std::pair<float, const Particle*>> order;
        Bounds box;
        bool first = true;
        for (const auto& p : ps->particles_) {
            Vector3 w = ps->WorldPosition(p);
            order.push_back({glm::dot(w - eye, w - eye), &p});
            if (first) box = Bounds(w, Vector3(0.0f));
            box.Encapsulate(w);
            first = false;
        }
        float maxSize = ps->startSize * std::max(1.0f, ps->endSizeMultiplier);
        box.size += Vector3(maxSize);
        if (!frustum.Intersects(box)) continue;
        std::sort(order.begin(), order.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        if (!ps->billboards_) {
            ps->billboards_ = std::make_shared<Mesh>();
            ps->billboards_->name = "Particles";
            ps->billboards_->MarkDynamic();
        }
        std::vector<Vector3> v;
        std::vector<Color> col;
        std::vector<Vector2> uv;
        std::vector<Vector3> nrm;
        std::vector<uint32_t> tri;
        v.reserve(order.size() * 4);
        for (const auto& [d, p] : order) {
            Vector3 c = ps->WorldPosition(*p);
            float h = ps->SizeAt(*p) * 0.5f;
            float a = p->rotation * Mathf::Deg2Rad;
            Vector3 rx = (camRight * std::cos(a) + camUp * std::sin(a)) * h;
            Vector3 ry = (camUp * std::cos(a) - camRight * std::sin(a)) * h;
            Color k = ps->ColorAt(*p);
            auto base = static_cast<uint32_t>(v.size());
            v.insert(v.end(), {c - rx - ry, c - rx + ry, c + rx + ry, c + rx - ry});
            uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
            for (int i = 0; i < 4; ++i) {
                col.push_back(k);
                nrm.push_back(-Vec3::Normalize(c - eye));
            }
            tri.insert(tri.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        Mesh& m = *ps->billboards_;
        m.SetVertices(std::move(v));
        m.SetNormals(std::move(nrm));
        m.SetColors(std::move(col));
        m.SetUVs(std::move(uv));
        m.SetTriangles(std::move(tri));
        DrawItem item;
        item.mesh = &m;
        item.material = ps->material.get();
        item.castShadows = false;
        item.receiveShadows = false;
        item.distance = glm::dot(box.center - eye, box.center - eye);
        pass.transparent.push_back(item);
    }
}

void RenderSystem::PrepareDrawItems(ViewPass& pass) {
    for (auto* list : {&pass.opaque, &pass.transparent})
        for (const auto& item : *list) {
            EnsureMesh(*item.mesh);
            EnsureMaterial(item.material);
            ++stats_.drawCalls;
            const auto& subs = item.mesh->subMeshes();
            if (item.subMesh >= 0 && item.subMesh < static_cast<int>(subs.size())) {
                stats_.triangles += subs[item.subMesh].count / 3;
                if (list == &pass.opaque) pass.opaqueIndices += subs[item.subMesh].count;
            }
        }
}

bool RenderSystem::ReadRenderTexture(const RenderTexture& texture, Image& out) {
    return device_->ReadRenderTexture(texture, out);
}

}  // namespace engine
