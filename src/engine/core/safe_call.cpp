#include "engine/core/safe_call.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {

void ReportHookFailure(const Component* c, const char* hook, std::exception_ptr error) {
    std::string who = c ? Str(c->TypeName(), ".", hook) : std::string(hook);
    if (c && c->gameObject()) who += Str(" on '", c->gameObject()->name, "'");
    std::string what = "an unknown error";
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = Str("an error: ", e.what());
    } catch (...) {
    }
    // Logging must not throw out of the guard either.
    try {
        Log::Error(Str(who, " stopped on ", what, "; the game goes on"));
    } catch (...) {
    }
}

}  // namespace engine
