#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"

namespace engine {

class AsyncOperation;

/// The frame loop and the owner of scenes, systems and the scheduler. One exists at a time;
/// tests make a fresh one per test.
///
/// Frame order: input poll → fixed steps (FixedUpdate of all → physics step with its buffered
/// callbacks) → Update → routines and delayed calls → LateUpdate → destruction and scene loads
/// → render → audio.
class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Get();
    static bool Exists();
    /// Called whenever a component not yet started is enabled or an object with one becomes
    /// active in the hierarchy, so that components whose Start waited for that are looked at
    /// again.
    static void NoteActivation() { ++activationEpoch_; }
    /// Called whenever a component is added or destroyed, an object re-parented, or a body (a
    /// component whose `IsBody` is true) switched on or off, itself or with its object. The rigid
    /// body a collider moves with, which is cached from the hierarchy, is good while
    /// `StructureEpoch` stays the same; lamps and labels switched on and off every frame leave
    /// it alone.
    static void NoteStructureChange() { ++structureEpoch_; }
    static uint64_t StructureEpoch() { return structureEpoch_; }
    /// Called when an object is re-parented or a component destroyed: a change to which root
    /// an object hangs under, which `StructureEpoch` also counts.
    static void NoteHierarchyChange() {
        ++hierarchyEpoch_;
        ++structureEpoch_;
    }
    static uint64_t HierarchyEpoch() { return hierarchyEpoch_; }

    /// Runs one frame that took `realDeltaSeconds` of wall time (capped at Time::maximumDeltaTime).
    void Frame(float realDeltaSeconds);
    /// Most fixed steps one frame may run; the rest of the time is dropped.
    int maxFixedStepsPerFrame = 25;

    template <class T>
    T* AddSystem(std::unique_ptr<T> system) {
        T* raw = system.get();
        systems_.push_back(std::move(system));
        return raw;
    }
    template <class T>
    T* GetSystem() const {
        for (const auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    /// False once a system asked to quit.
    bool KeepRunning() const;
    void RequestQuit() { quitRequested_ = true; }

    Scene* activeScene() const { return active_.get(); }
    Scene* persistentScene() const { return persistent_.get(); }
    Scene* templateScene() const { return templates_.get(); }
    /// The scene new objects go into: the one being built, else the active scene.
    Scene* creationScene() const;
    Scheduler& scheduler() { return scheduler_; }
    /// True from a scene load request until the new scene is active.
    bool sceneLoadPending() const { return pendingLoad_ != nullptr; }

    /// Builds a registered scene now and makes it active, replacing the current one
    /// (used at boot and by tests). False with a logged message for an unknown name.
    bool LoadSceneNow(const std::string& name);
    /// Replaces the active scene by an empty one with that name, for tests that build by hand.
    Scene* NewEmptyScene(const std::string& name);
    /// Runs `build` with new objects going into `scene` and their Awake deferred to the end.
    void BuildInto(Scene* scene, const std::function<void()>& build, bool awakeAfter = true);

    // Used by the object model.
    bool awakeSuspended() const { return awakeSuspended_ > 0; }
    void SuspendAwake() { ++awakeSuspended_; }
    void ResumeAwake() { --awakeSuspended_; }
    void AwakeHierarchy(GameObject* root);
    void DisableHierarchy(GameObject* root);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void RequestDestroy(Object* object, float delay);
    void MoveToPersistent(GameObject* root);
    /// Files `top` and its whole subtree in `to`: an object belongs to the scene of its root
    /// (re-parenting calls this). Moved out of a scene being built, it is awoken with that
    /// build, where it would otherwise be missed.
    void MoveToScene(GameObject* top, Scene* to);
    void RequestLoad(const std::string& name, std::shared_ptr<AsyncOperation> async);

  private:
    void FlushStarts();
    template <class Fn>
    void ForEachComponent(uint8_t skipIfEmpty, Fn&& fn);
    void ProcessDestroys();
    void DestroyNow(GameObject* go);
    void DestroyNow(Component* c);
    void ProcessSceneLoads();
    void UnloadActive();
    void ActivateScene(std::unique_ptr<Scene> scene);
    void ShutdownScenes();

    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> templates_;
    Scene* building_ = nullptr;
    Scheduler scheduler_;
    int awakeSuspended_ = 0;
    std::vector<Ref<Component>> pendingStart_;
    /// Objects moved out of a scene while its build held Awake back; awoken after the build.
    std::vector<Ref<GameObject>> adoptedWhileBuilding_;
    /// Awoken components whose Start waits for them to be enabled and active; looked at again
    /// only after something was enabled or activated.
    std::vector<Ref<Component>> waitingStart_;
    uint64_t waitingEpoch_ = 0;
    static inline uint64_t activationEpoch_ = 1;
    static inline uint64_t structureEpoch_ = 1;
    static inline uint64_t hierarchyEpoch_ = 1;
    std::vector<ObjectId> pendingDestroy_;
    struct DelayedDestroy {
        Ref<Object> target;
        double due;
    };
    std::vector<DelayedDestroy> delayedDestroy_;
    /// Scaled time not yet run as fixed steps (less than one step after a frame).
    double fixedAccumulator_ = 0.0;
    bool quitRequested_ = false;

    struct PendingLoad {
        std::string name;
        std::shared_ptr<AsyncOperation> async;
        std::unique_ptr<Scene> staged;
        size_t stepsDone = 0;
    };
    std::unique_ptr<PendingLoad> pendingLoad_;
};

}  // namespace engine
