#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine_system.h"

namespace engine {

/// The game's window on the desktop (or the phone's screen): owns the platform's event queue
/// and the drawing context. Closing it asks the game to quit.
class Window : public EngineSystem {
  public:
    struct Options {
        std::string title = "Leanline";
        int width = 1280;
        int height = 720;
        /// Ask for an OpenGL ES 3 context instead of desktop OpenGL 3.3 core.
        bool gles = false;
        /// Keep the window off screen (drawing for screenshots in a headless run).
        bool hidden = false;
    };
    /// Opens the window; on failure `error` says why and `ok()` is false.
    explicit Window(const Options& options);
    ~Window() override;

    bool ok() const;
    const std::string& error() const;
    int width() const;
    int height() const;
    /// True when the context is OpenGL ES.
    bool isGles() const;

    void PollInput() override;
    bool KeepRunning() const override;
    /// Clears and shows the frame when no renderer draws into the window.
    void Render(float alpha) override;
    /// Shows the drawn frame.
    void Present();
    /// Set by the renderer that draws into this window and presents it.
    void SetHasRenderer(bool has) { hasRenderer_ = has; }
    /// Called once just before the drawing context goes away, so GPU objects are freed while
    /// it still exists (the renderer may outlive the window during shutdown).
    void SetCloseListener(std::function<void()> listener) { closeListener_ = std::move(listener); }
    /// Called when the platform says the drawing context lost what the GPU held (a phone's app
    /// sent to the background, a reset device): the renderer sends everything again.
    void SetContextLostListener(std::function<void()> listener) {
        contextLostListener_ = std::move(listener);
    }
    /// Opens an address in the user's browser or store app.
    static bool OpenURL(const std::string& url);

    struct Impl;
    Impl* impl() const { return impl_.get(); }

  private:
    std::unique_ptr<Impl> impl_;
    bool hasRenderer_ = false;
    std::function<void()> closeListener_;
    std::function<void()> contextLostListener_;
};

}  // namespace engine
