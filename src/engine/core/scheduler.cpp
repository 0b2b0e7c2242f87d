#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/safe_call.h"
#include "engine/core/time.h"

namespace engine {

Scheduler::~Scheduler() {
    Clear();
}

RoutineId Scheduler::Start(Component* owner, Routine routine) {
    if (!routine.valid()) return {};
    Task task{nextId_++, Ref<Component>(owner), routine.Release()};
    ++running_;
    detail::RoutineOwner running(owner);
    task.root.resume();  // runs until its first wait
    --running_;
    if (task.root.done()) {
        task.root.destroy();
        return RoutineId{task.id};
    }
    tasks_.push_back(task);
    return RoutineId{task.id};
}

void Scheduler::Stop(RoutineId id) {
    for (Task& t : tasks_)
        if (t.id == id.value) t.dead = true;
    if (!running_) Compact();
}

void Scheduler::StopAll(const Component* owner) {
    for (Task& t : tasks_)
        if (t.owner.id() == owner->id()) t.dead = true;
    if (!running_) Compact();
}

size_t Scheduler::RunningCount() const {
    return std::count_if(tasks_.begin(), tasks_.end(), [](const Task& t) { return !t.dead; });
}

void Scheduler::Invoke(Component* owner, const std::string& name, std::function<void()> fn,
                       float delay, float rate) {
    // The due time is absolute game time: a delay of 2 asked for at time 10 is due at 12, and a
    // time scale of 0 holds it back.
    calls_.push_back(Call{Ref<Component>(owner), name, std::move(fn), Time::time + delay, rate});
}

// A null name cancels all of the owner's calls. They are only marked, since Run may be walking the
// list.
void Scheduler::CancelInvoke(const Component* owner, const std::string* name) {
    for (Call& c : calls_)
        if (c.owner.id() == owner->id() && (!name || c.name == *name)) c.dead = true;
}

bool Scheduler::IsInvoking(const Component* owner, const std::string& name) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
        return !c.dead && c.owner.id() == owner->id() && c.name == name;
    });
}

bool Scheduler::Ready(const RoutineWait& wait) {
    using Kind = RoutineWait::Kind;
    if (wait.kind == Kind::None) return true;
    // Checked before the kind, so even a zero-length timed wait holds until a later frame than
    // `wait.frame`.
    if (Time::frameCount <= wait.frame) return false;
    switch (wait.kind) {
        case Kind::NextFrame:
            return true;
        case Kind::GameTime:
            return Time::time >= wait.until;
        case Kind::RealTime:
            return Time::unscaledTime >= wait.until;
        case Kind::Until:
            return !wait.predicate || wait.predicate();
        default:
            return true;
    }
}

void Scheduler::Run() {
    // Delayed calls first; calls added while running wait for the next frame.
    size_t callCount = calls_.size();
    for (size_t i = 0; i < callCount; ++i) {
        if (calls_[i].dead) continue;
        if (!calls_[i].owner) {
            calls_[i].dead = true;
            continue;
        }
        if (Time::time < calls_[i].due) continue;
        if (calls_[i].rate > 0.0f)
            calls_[i].due += calls_[i].rate;
        else
            calls_[i].dead = true;
        // The call may add calls and move the list.
        auto fn = calls_[i].fn;
        const std::string name = calls_[i].name;
        SafeCall(calls_[i].owner.Get(), name.c_str(), fn);
    }
    std::erase_if(calls_, [](const Call& c) { return c.dead; });

    size_t taskCount = tasks_.size();
    for (size_t i = 0; i < taskCount; ++i) {
        if (tasks_[i].dead) continue;
        Component* owner = tasks_[i].owner.Get();
        if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
            tasks_[i].dead = true;
            continue;
        }
        Routine::Handle leaf = tasks_[i].root;
        while (leaf.promise().child)
            leaf = leaf.promise().child;
        bool ready = false;
        // A wait's condition is game code too: one that throws ends its sequence.
        if (!SafeCall(owner, "WaitUntil", [&] { ready = Ready(leaf.promise().wait); })) {
            tasks_[i].dead = true;
            continue;
        }
        if (!ready) continue;
        leaf.promise().wait = {};
        Routine::Handle root = tasks_[i].root;
        ++running_;
        detail::RoutineOwner running(owner);
        leaf.resume();
        --running_;
        if (root.done()) tasks_[i].dead = true;
    }
    Compact();
}

void Scheduler::Compact() {
    for (Task& t : tasks_)
        if (t.dead && t.root) {
            // Frames are freed before the erase, because a coroutine handle does not destroy its
            // frame by itself.
            t.root.destroy();
            t.root = nullptr;
        }
    std::erase_if(tasks_, [](const Task& t) { return t.dead; });
}

void Scheduler::Clear() {
    for (Task& t : tasks_)
        if (t.root) t.root.destroy();
    tasks_.clear();
    calls_.clear();
}

}  // namespace engine
