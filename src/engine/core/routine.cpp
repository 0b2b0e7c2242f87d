#include "engine/core/routine.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/safe_call.h"
#include "engine/core/time.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    ReportHookFailure(detail::RoutineOwner::current, "timed sequence", std::current_exception());
}

detail::WaitAwaiter Wait(float seconds) {
    // Stores an absolute time: at time 12, a wait of 1.5 ends at 13.5.
    return {RoutineWait{RoutineWait::Kind::GameTime, Time::time + seconds, Time::frameCount, {}}};
}

detail::WaitAwaiter NextFrame() {
    return {RoutineWait{RoutineWait::Kind::NextFrame, 0.0f, Time::frameCount, {}}};
}

detail::WaitAwaiter WaitRealtime(float seconds) {
    return {RoutineWait{
        RoutineWait::Kind::RealTime, Time::unscaledTime + seconds, Time::frameCount, {}}};
}

detail::WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    return {RoutineWait{RoutineWait::Kind::Until, 0.0f, Time::frameCount, std::move(predicate)}};
}

}  // namespace engine
