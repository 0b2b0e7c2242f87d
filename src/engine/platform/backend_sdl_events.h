#pragma once
// Private to the SDL backends: lets the input backend see the window's events.
#include <SDL2/SDL.h>

#include <functional>

namespace engine::sdl {

/// Called for every SDL event the window pumps, before the window handles it.
void AddEventListener(void* owner, std::function<void(const SDL_Event&)> listener);
void RemoveEventListener(void* owner);
void Dispatch(const SDL_Event& event);

}  // namespace engine::sdl
