#include "engine/runtime/runtime.h"

#include "engine/anim/animation_system.h"
#include "engine/audio/audio_system.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/prefs_system.h"
#include "engine/platform/screen.h"
#include "engine/platform/system_info.h"
#include "engine/platform/window.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"

namespace engine {

Runtime::Runtime(const RuntimeOptions& options)
    : options_(options), engine_(std::make_unique<Engine>()) {
    SystemInfo::Detect();
#if defined(LEANLINE_PHONE)
    options_.gles = true;
#endif
    Screen::width = options.width;
    Screen::height = options.height;
    if (!options.headless || options.offscreenDrawing) {
        Window::Options w;
        w.width = options.width;
        w.height = options.height;
        w.gles = options_.gles;
        w.hidden = options.headless;
        auto window = std::make_unique<Window>(w);
        if (!window->ok()) {
            error_ = window->error();
            return;
        }
        window_ = engine_->AddSystem(std::move(window));
        Screen::width = window_->width();
        Screen::height = window_->height();
    }
    // Services join here in frame order. Input comes first (right after the window pumps the
    // device events), then the interface's pointer events, so every Update sees this frame's
    // presses and clicks; then physics, drawing, sound.
    auto* input = engine_->AddSystem(std::make_unique<InputSystem>());
    if (window_ && !options.headless) input->AddBackend(CreateSdlInputBackend(*input));
    engine_->AddSystem(std::make_unique<ui::UISystem>());
    engine_->AddSystem(std::make_unique<PrefsSystem>());
    engine_->AddSystem(std::make_unique<PhysicsSystem>());
    auto* animation = engine_->AddSystem(std::make_unique<AnimationSystem>());

    if (window_) {
        std::string error;
        auto renderer = RenderSystem::CreateForWindow(*window_, error);
        if (!renderer) {
            error_ = "Cannot draw: " + error;
            return;
        }
        renderer_ = engine_->AddSystem(std::move(renderer));
    } else {
        renderer_ = engine_->AddSystem(RenderSystem::CreateNull(options.width, options.height));
        renderer_->SetDrawWithoutDevice(options.drawWithoutDevice);
        animation->posesSeen = options.drawWithoutDevice;
    }

    // Sound goes last: it sends out what the frame's updates asked for after drawing. A machine
    // without a sound card plays on silently.
    const AudioSystem::Output audio = !options.headless       ? AudioSystem::Output::Device
                                      : options.loopbackAudio ? AudioSystem::Output::Loopback
                                                              : AudioSystem::Output::Silent;
    engine_->AddSystem(AudioSystem::Create(audio));
}

Runtime::~Runtime() {
    engine_.reset();
}

}  // namespace engine
