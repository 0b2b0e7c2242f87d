#include "engine/runtime/runtime.h"

#include "engine/audio/audio_system.h"
#include "engine/platform/window.h"

namespace engine {

Runtime::Runtime(const RuntimeOptions& options)
    : options_(options), engine_(std::make_unique<Engine>()) {
    if (!options.headless) {
        Window::Options w;
        w.width = options.width;
        w.height = options.height;
        w.gles = options.gles;
        auto window = std::make_unique<Window>(w);
        if (!window->ok()) {
            error_ = window->error();
            return;
        }
        window_ = engine_->AddSystem(std::move(window));
    }
    // Services join here in frame order: input, physics, drawing, sound.

    // Sound goes last: it sends out what the frame's updates asked for after drawing. A machine
    // without a sound card plays on silently.
    engine_->AddSystem(AudioSystem::Create(options.headless ? AudioSystem::Output::Silent
                                                            : AudioSystem::Output::Device));
}

Runtime::~Runtime() {
    engine_.reset();
}

}  // namespace engine
