#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {

/// Runs the timed sequences and delayed calls of components, once a frame after Update.
class Scheduler {
  public:
    ~Scheduler();

    RoutineId Start(Component* owner, Routine routine);
    void Stop(RoutineId id);
    void StopAll(const Component* owner);
    size_t RunningCount() const;

    void Invoke(Component* owner, const std::string& name, std::function<void()> fn, float delay,
                float rate);
    void CancelInvoke(const Component* owner, const std::string* name);
    bool IsInvoking(const Component* owner, const std::string& name) const;

    /// Runs due delayed calls, then resumes every routine whose wait is over.
    void Run();
    /// Destroys every routine at once (engine shut-down).
    void Clear();

  private:
    struct Task {
        uint64_t id;
        Ref<Component> owner;
        Routine::Handle root;
        bool dead = false;
    };
    struct Call {
        Ref<Component> owner;
        std::string name;
        std::function<void()> fn;
        double due;
        float rate;  ///< <= 0: once
        bool dead = false;
    };
    static bool Ready(const RoutineWait& wait);
    void Compact();

    std::vector<Task> tasks_;
    std::vector<Call> calls_;
    uint64_t nextId_ = 1;
    int running_ = 0;  ///< > 0 while a routine runs, so stops only mark
};

}  // namespace engine
