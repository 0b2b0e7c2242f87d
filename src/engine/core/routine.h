#pragma once

#include <coroutine>
#include <functional>
#include <utility>

namespace engine {

class Component;

namespace detail {
/// While alive, names the component whose routine runs (for the log line of a routine that
/// stops on an error).
class RoutineOwner {
  public:
    explicit RoutineOwner(const Component* owner) : previous_(current) { current = owner; }
    ~RoutineOwner() { current = previous_; }
    RoutineOwner(const RoutineOwner&) = delete;
    RoutineOwner& operator=(const RoutineOwner&) = delete;
    static inline const Component* current = nullptr;

  private:
    const Component* previous_;
};
}  // namespace detail

/// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, NextFrame, GameTime, RealTime, Until };
    Kind kind = Kind::None;
    double until = 0.0;  ///< game or unscaled time to resume at
    int frame = 0;       ///< frame the wait began in
    std::function<bool()> predicate;
};

/// A timed sequence: a C++20 coroutine started on a component with `StartCoroutine`.
/// Inside, `co_await Wait(s)` (game time), `co_await NextFrame()`, `co_await WaitRealtime(s)`,
/// `co_await WaitUntil(fn)` and `co_await OtherRoutine()` (runs it to its end first).
class Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        std::coroutine_handle<promise_type> child;
        std::coroutine_handle<promise_type> parent;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto parent = h.promise().parent;
                if (parent) {
                    parent.promise().child = nullptr;
                    return parent;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    /// Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(handle_, nullptr); }
    bool valid() const { return static_cast<bool>(handle_); }

    // Awaiting a routine runs it until it finishes, then resumes the awaiting one.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        parent.promise().child = handle_;
        parent.promise().wait = {};
        handle_.promise().parent = parent;
        return handle_;
    }
    void await_resume() const noexcept {}

  private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    Handle handle_;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes after `seconds` of game time (stands still while the time scale is 0).
detail::WaitAwaiter Wait(float seconds);
/// Resumes in the next frame.
detail::WaitAwaiter NextFrame();
/// Resumes after `seconds` of unscaled time (runs on while paused).
detail::WaitAwaiter WaitRealtime(float seconds);
/// Resumes in the first frame in which `predicate` holds.
detail::WaitAwaiter WaitUntil(std::function<bool()> predicate);

}  // namespace engine
