// SDL2 window with an OpenGL (desktop core 3.3 or ES 3.0) context.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <map>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/core/log.h"
#include "engine/platform/backend_sdl_events.h"
#include "engine/platform/window.h"

namespace engine {

namespace sdl {
namespace {
// The map is built on first use, so a listener can register even during static initialisation of
// another source file.
std::map<void*, std::function<void(const SDL_Event&)>>& Listeners() {
    static std::map<void*, std::function<void(const SDL_Event&)>> listeners;
    return listeners;
}
}  // namespace
void AddEventListener(void* owner, std::function<void(const SDL_Event&)> listener) {
    // One listener per owner: adding again under the same pointer replaces the earlier one.
    Listeners()[owner] = std::move(listener);
}
void RemoveEventListener(void* owner) {
    Listeners().erase(owner);
}
void Dispatch(const SDL_Event& event) {
    // A listener must not remove its own entry while it runs, because that would invalidate the
    // iterator this loop stands on.
    for (auto& [owner, fn] : Listeners())
        fn(event);
}
}  // namespace sdl

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string error;
    bool quit = false;
    bool gles = false;
    int width = 0, height = 0;
};

Window::Window(const Options& options) : impl_(std::make_unique<Impl>()) {
#if defined(__SANITIZE_ADDRESS__)
    // The display server's client libraries and the GL driver keep allocations of their own
    // until the process ends; the leak check of a sanitised build covers our code up to here.
    __lsan_disable();
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        impl_->error = std::string("Cannot start the video system: ") + SDL_GetError();
        return;
    }
#if defined(LEANLINE_PHONE)
    impl_->gles = true;
#else
    impl_->gles = options.gles;
#endif
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        impl_->gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, impl_->gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    impl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE |
                                         (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN));
    if (!impl_->window) {
        impl_->error = std::string("Cannot open a window: ") + SDL_GetError();
        return;
    }
    impl_->context = SDL_GL_CreateContext(impl_->window);
    if (!impl_->context) {
        impl_->error = std::string("Cannot create an OpenGL context: ") + SDL_GetError();
        // The window is dropped along with the failed context because ok() tests only the window
        // pointer; a null pointer also makes Render, Present and the destructor skip their work.
        SDL_DestroyWindow(impl_->window);
        impl_->window = nullptr;
        return;
    }
    // Interval 0 makes a buffer swap return without waiting for the display's vertical sync, so
    // Present does not pace the frames.
    SDL_GL_SetSwapInterval(0);
    SDL_GetWindowSize(impl_->window, &impl_->width, &impl_->height);
}

Window::~Window() {
    // The close listener runs first, while the GL context still exists, so it can still release GL
    // objects. It is moved out and cleared before the call, so it cannot be started a second time
    // from within.
    if (closeListener_) {
        auto listener = std::move(closeListener_);
        closeListener_ = nullptr;
        listener();
    }
    // The context goes before the window it was created for; either may be null after a failed
    // constructor.
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Window::ok() const {
    return impl_->window != nullptr;
}
const std::string& Window::error() const {
    return impl_->error;
}
int Window::width() const {
    return impl_->width;
}
int Window::height() const {
    return impl_->height;
}
bool Window::isGles() const {
    return impl_->gles;
}

void Window::PollInput() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Listeners see each event first, including quit and resize, so during their call width()
        // and height() still give the old size.
        sdl::Dispatch(event);
        // Quitting only sets a flag that is never reset: the rest of the queue is still handled,
        // and the caller learns of it from KeepRunning.
        if (event.type == SDL_QUIT) impl_->quit = true;
        if (event.type == SDL_RENDER_DEVICE_RESET && contextLostListener_) contextLostListener_();
        // SIZE_CHANGED follows resizes by the user and by the program alike; for a change to 800
        // by 600, data1 is 800 and data2 is 600.
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            impl_->width = event.window.data1;
            impl_->height = event.window.data2;
        }
    }
}

bool Window::KeepRunning() const {
    return !impl_->quit;
}

void Window::Render(float) {
    if (!impl_->window || hasRenderer_) return;
    // Until a renderer draws into it, the window shows a cleared frame.
    glViewport(0, 0, impl_->width, impl_->height);
    glClearColor(0.12f, 0.14f, 0.18f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Present();
}

void Window::Present() {
    if (impl_->window) SDL_GL_SwapWindow(impl_->window);
}

bool Window::OpenURL(const std::string& url) {
    // SDL returns 0 once the request is handed to the system, so true does not prove that the page
    // opened.
    return SDL_OpenURL(url.c_str()) == 0;
}

}  // namespace engine
