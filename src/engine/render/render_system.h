#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/math.h"
#include "engine/render/render_device.h"

namespace engine {

class Camera;
class ParticleSystem;
class Renderer;
class Window;
class OverlaySource;
class GameObject;
struct Image;

/// The drawing service: each frame it draws every enabled camera in depth order (calling
/// `OnWillRenderObject` on the objects each one sees), then the interface overlay, and shows the
/// frame. With the null backend (headless) every step runs except the GPU work.
class RenderSystem final : public EngineSystem {
  public:
    /// Draws into `window` with OpenGL; falls back to nothing (error set) if GL fails.
    static std::unique_ptr<RenderSystem> CreateForWindow(Window& window, std::string& error);
    /// The headless renderer with a virtual screen of that size.
    static std::unique_ptr<RenderSystem> CreateNull(int width = 1280, int height = 720);
    /// A renderer drawing through `device` onto a virtual screen (another backend, a test's).
    static std::unique_ptr<RenderSystem> CreateWithDevice(std::unique_ptr<RenderDevice> device,
                                                          int width, int height);
    ~RenderSystem() override;

    /// The renderer of the running engine, or null.
    static RenderSystem* Get();

    void Render(float alpha) override;
    void OnSceneUnloaded(Scene& scene) override;

    /// Draws one camera now (Camera::Render).
    void RenderCamera(Camera& camera);

    int screenWidth() const;
    int screenHeight() const;
    bool isNull() const { return null_; }
    /// Without a device nothing sees the scene's drawing unless a caller asks for it (hooks,
    /// visibility, stats in tests; a mirror's camera). Switched off, a null renderer skips the
    /// cameras, the shadow pass and the overlay and only counts the frame: for headless races,
    /// where no game code observes any of it. Drawing on a device is never skipped.
    void SetDrawWithoutDevice(bool draw) { drawWithoutDevice_ = draw; }
    bool drawWithoutDevice() const { return drawWithoutDevice_; }
    /// Whether anything sees what the frames show: false only for a null renderer told not to
    /// draw (a headless race), where purely visual work (a wheel's spin) may be left out.
    static bool FramesSeen() {
        const RenderSystem* r = Get();
        return !r || !r->null_ || r->drawWithoutDevice_;
    }
    std::string Describe() const { return device_->Describe(); }
    /// The GPU lost its copies (a phone's GL context goes when the app is sent away): draws
    /// go on through `fresh` (on a window, null makes a new GL device in its context), and
    /// every mesh and texture is sent again as it is next drawn; meshes that let go of their
    /// arrays after upload make them again. False, drawing nothing from then on, when no
    /// device can be made.
    bool DeviceLost(std::unique_ptr<RenderDevice> fresh = nullptr);
    const RenderStats& stats() const { return stats_; }

    /// The last drawn frame (false headless or before the first frame).
    bool ReadFrame(Image& out) { return device_->ReadFrame(out); }
    bool ReadRenderTexture(const RenderTexture& texture, Image& out);

    /// Places bodies between physics steps: given an object and the step fraction, writes
    /// the pose to draw and returns true (the physics service installs it).
    using PoseInterpolator =
        std::function<bool(const GameObject& object, float alpha, Matrix4& localToWorld)>;
    static void SetPoseInterpolator(PoseInterpolator fn);

  private:
    RenderSystem(std::unique_ptr<RenderDevice> device, Window* window, int width, int height,
                 bool null);
    void CollectGarbage();
    void EnsureMesh(const Mesh& mesh);
    void EnsureTexture(const Texture* texture);
    void EnsureMaterial(const Material* material);
    void DrawShadows(Camera* focus);
    // The stages of drawing one camera (RenderCamera), in order.
    /// Marks the visible renderers and calls every hook on their objects first, so that a hook
    /// that draws another camera (a mirror) does so before this camera draws anything.
    void RunRenderHooks(const std::vector<Renderer*>& visible);
    /// One draw item per material of each visible renderer, at the level of detail for `eye`.
    void QueueRenderers(const std::vector<Renderer*>& visible, ViewPass& pass, const Vector3& eye,
                        float levelScale);
    /// Camera-facing quads of every particle system in view, rebuilt for this camera.
    void QueueParticles(const Camera& camera, const std::vector<ParticleSystem*>& particles,
                        const Matrix4& viewProj, ViewPass& pass);
    /// Sends what the items need to the device and counts them.
    void PrepareDrawItems(ViewPass& pass);
    Matrix4 WorldMatrix(const GameObject& object) const;

    std::unique_ptr<RenderDevice> device_;
    Window* window_ = nullptr;
    int width_;
    int height_;
    bool null_;
    bool drawWithoutDevice_ = true;
    float alpha_ = 1.0f;
    bool inFrame_ = false;
    bool shadowsReady_ = false;
    ShadowPass shadow_;
    RenderStats stats_;
    std::unordered_map<uint64_t, uint64_t> meshVersions_;
    std::unordered_map<uint64_t, uint64_t> textureVersions_;
    int textureLimit_ = 0;
};

/// The interface layers drawn over the 3D view. Sources register themselves while alive.
namespace Overlay {
/// Builds this frame's overlay from every source, lower `overlayOrder` first.
void Build(OverlayDrawList& list, int screenWidth, int screenHeight);
}  // namespace Overlay

}  // namespace engine
