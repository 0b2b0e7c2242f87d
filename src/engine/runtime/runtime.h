#pragma once

#include <memory>
#include <string>

#include "engine/core/engine.h"

namespace engine {

class Window;
class RenderSystem;

/// Options for starting the engine with its services.
struct RuntimeOptions {
    /// No window and no sound device: the null renderer and the silent mixer.
    bool headless = true;
#if defined(LEANLINE_PHONE)
    // Half a 2400×1080 phone screen, so the window fits a desktop monitor.
    int width = 1200;
    int height = 540;
    /// Phone builds draw with OpenGL ES 3 only, whatever is asked.
    bool gles = true;
#else
    int width = 1280;
    int height = 720;
    bool gles = false;
#endif
    /// Headless, but draw with OpenGL into a hidden window (screenshots of headless runs);
    /// fails with `error` when no display is available.
    bool offscreenDrawing = false;
    /// Headless without offscreen drawing: still cull and call `OnWillRenderObject` for every
    /// camera (what engine tests observe). Off, the null renderer only counts frames and the
    /// riders' inverse-kinematics pass (seen only in drawn frames) is skipped.
    bool drawWithoutDevice = true;
    /// Headless, but mix the sound through OpenAL into memory (`AudioSystem::RenderSamples`)
    /// instead of the silent mixer.
    bool loopbackAudio = false;
};

/// The engine with every service attached in frame order: window and input, physics, drawing,
/// sound. The headless runtime runs the same game code without devices.
class Runtime {
  public:
    explicit Runtime(const RuntimeOptions& options);
    ~Runtime();

    Engine& engine() { return *engine_; }
    /// Null when headless.
    Window* window() const { return window_; }
    /// The drawing service (the null renderer when headless without offscreen drawing).
    RenderSystem* renderer() const { return renderer_; }
    /// Set when a device could not be opened.
    const std::string& error() const { return error_; }
    bool ok() const { return error_.empty(); }
    const RuntimeOptions& options() const { return options_; }

  private:
    RuntimeOptions options_;
    std::unique_ptr<Engine> engine_;
    Window* window_ = nullptr;
    RenderSystem* renderer_ = nullptr;
    std::string error_;
};

}  // namespace engine
