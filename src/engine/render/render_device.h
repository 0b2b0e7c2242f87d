#pragma once

// What the scene logic hands to a drawing backend: resolved passes and draw items with no
// knowledge of components. The GL backend draws them; the null backend only counts them.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/material.h"

namespace engine {

class Mesh;
class Texture;
class RenderTexture;
struct Image;
struct OverlayDrawList;

/// One mesh (or sub-mesh) drawn with one material.
struct DrawItem {
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    Matrix4 model{1.0f};
    const Material* material = nullptr;
    bool castShadows = true;
    bool receiveShadows = true;
    /// Squared distance from the camera, for sorting blended items.
    float distance = 0.0f;
    /// Distance from the camera to the nearest point of the item's box, for drawing solid
    /// things near to far (hidden pixels then skip their shading).
    float nearDistance = 0.0f;
};

/// The sun's shadow for a frame.
struct ShadowPass {
    bool enabled = false;
    int resolution = 2048;
    Matrix4 lightViewProj{1.0f};
    float bias = 0.0015f;
    float strength = 0.8f;
};

/// Everything one camera draw needs.
struct ViewPass {
    Matrix4 view{1.0f};
    Matrix4 projection{1.0f};
    /// Plain perspective of the camera without overrides, for the sky direction.
    Matrix4 skyProjection{1.0f};
    Vector3 cameraPosition{0.0f};
    /// Pixels on the target: x, y from the bottom-left.
    int viewport[4] = {0, 0, 0, 0};
    /// Null: the screen.
    RenderTexture* target = nullptr;
    bool clearColor = true;
    bool clearDepth = true;
    Color background{0.0f};
    /// Sky material when the camera clears to the sky, else null.
    const Material* sky = nullptr;
    bool invertCulling = false;
    bool lit = true;
    Vector3 lightDirection{0.0f, -1.0f, 0.0f};  ///< direction light travels
    Color lightColor{1.0f};
    Color ambientSky{0.5f};
    Color ambientGround{0.3f};
    bool fog = false;
    int fogMode = 2;
    Color fogColor{0.6f};
    float fogDensity = 0.01f;
    float fogStart = 0.0f;
    float fogEnd = 300.0f;
    bool shadows = false;
    /// Opaque items, then blended items back to front.
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> transparent;
    /// Indices the opaque items draw, all told.
    uint32_t opaqueIndices = 0;
};

/// Counts of the last frame (and totals), for tests and the frame-rate overlay.
struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;
    size_t triangles = 0;
    int shadowCasters = 0;
    /// Totals since start.
    uint64_t meshUploads = 0;
    uint64_t textureUploads = 0;
    uint64_t frames = 0;
};

class RenderDevice {
  public:
    virtual ~RenderDevice() = default;
    /// Short description ("OpenGL 4.5 core (llvmpipe)", "null").
    virtual std::string Describe() const = 0;
    virtual void BeginFrame(int width, int height) {}
    /// Brings the GPU copy up to date; called only when the mesh changed.
    virtual void UploadMesh(const Mesh& mesh) {}
    virtual void ReleaseMesh(uint64_t gpuId) {}
    /// Brings the texture up to date at 1 / 2^limit size; called only when it changed.
    virtual void UploadTexture(const Texture& texture, int limit) {}
    virtual void ReleaseTexture(uint64_t gpuId) {}
    virtual void DrawShadowMap(const ShadowPass& pass, const std::vector<DrawItem>& casters) {}
    virtual void DrawView(const ViewPass& pass) {}
    virtual void DrawOverlay(const OverlayDrawList& list) {}
    /// Ends the frame. A window's device may show it only as the next frame first draws on the
    /// screen; ReadFrame gives it at once.
    virtual void EndFrame() {}
    /// The last finished frame, rows from the top; false when there is none.
    virtual bool ReadFrame(Image& out) { return false; }
    virtual bool ReadRenderTexture(const RenderTexture& texture, Image& out) { return false; }
};

class Window;
/// The OpenGL backend drawing into the window's context (null on failure, with `error`).
std::unique_ptr<RenderDevice> CreateGlRenderDevice(Window& window, std::string& error);
std::unique_ptr<RenderDevice> CreateNullRenderDevice();

/// GPU copies whose owner went away, collected by the renderer each frame.
namespace GpuGarbage {
void ReleaseMesh(uint64_t gpuId);
void ReleaseTexture(uint64_t gpuId);
/// Takes the pending ids.
void Take(std::vector<uint64_t>& meshes, std::vector<uint64_t>& textures);
uint64_t NextId();
}  // namespace GpuGarbage

}  // namespace engine
