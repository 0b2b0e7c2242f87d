#include "engine/runtime/runtime.h"

#include "engine/physics/physics_system.h"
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
    engine_->AddSystem(std::make_unique<PhysicsSystem>());
}

Runtime::~Runtime() {
    engine_.reset();
}

}  // namespace engine
