#pragma once

#include <exception>
#include <utility>

namespace engine {

class Component;

/// Logs, in one line, that `hook` of component `c` stopped on the error in `error`: the
/// component's type and its object's name, the hook, and the error's message.
void ReportHookFailure(const Component* c, const char* hook, std::exception_ptr error);

/// Runs one hook or callback of a component: whatever it throws (a standard exception or
/// anything else) is logged with the component's name and the hook, and the frame goes on.
/// Every place the engine calls game code goes through here (the frame loop, delayed calls and
/// waits, physics events, interface and animation hooks). False if the call threw.
template <class Fn>
bool SafeCall(const Component* c, const char* hook, Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (...) {
        ReportHookFailure(c, hook, std::current_exception());
        return false;
    }
}

}  // namespace engine
