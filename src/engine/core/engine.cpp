#include "engine/core/engine.h"

#include <algorithm>
#include <exception>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/safe_call.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/worker_pool.h"

namespace engine {
namespace {
Engine* gEngine = nullptr;
}

Engine::Engine()
    : persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1)),
      active_(std::make_unique<Scene>("", -1)),
      templates_(std::make_unique<Scene>("Resources", -1)) {
    gEngine = this;
    Time::Reset();
    Layers::ResetToDefaults();
}

Engine::~Engine() {
    // Scenes go first because their OnDisable and OnDestroy hooks may still use the systems and
    // Engine::Get.
    ShutdownScenes();
    systems_.clear();
    if (gEngine == this) gEngine = nullptr;
}

Engine& Engine::Get() {
    // There is no null check here, so code that can run before or after the engine's life must ask
    // Exists first.
    return *gEngine;
}
bool Engine::Exists() {
    return gEngine != nullptr;
}

bool Engine::KeepRunning() const {
    if (quitRequested_) return false;
    return std::all_of(systems_.begin(), systems_.end(),
                       [](const auto& s) { return s->KeepRunning(); });
}

Scene* Engine::creationScene() const {
    // While BuildInto runs, new objects belong to the scene being built, not to the one being
    // played.
    return building_ ? building_ : active_.get();
}

void Engine::EnableComponent(Component* c) {
    if (awakeSuspended() || !c->gameObject_->activeInHierarchy()) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        // A component with no Start and no update hook (a lamp's renderer, a collider) has
        // nothing to start: it never waits, so switching its object on and off is free.
        constexpr uint8_t kNoUpdates =
            Component::kEmptyUpdate | Component::kEmptyFixedUpdate | Component::kEmptyLateUpdate;
        if ((c->InheritedHooks() & kNoUpdates) == kNoUpdates && c->InheritsStart())
            c->started_ = true;
        else
            pendingStart_.push_back(Ref<Component>(c));
        SafeCall(c, "Awake", [&] { c->Awake(); });
    }
    if (c->enabled_ && !c->enabledCalled_ && !c->IsPendingDestroy()) {
        c->enabledCalled_ = true;
        SafeCall(c, "OnEnable", [&] { c->OnEnable(); });
    }
}

void Engine::DisableComponent(Component* c) {
    if (!c->enabledCalled_) return;
    c->enabledCalled_ = false;
    SafeCall(c, "OnDisable", [&] { c->OnDisable(); });
}

void Engine::AwakeHierarchy(GameObject* root) {
    if (!root->activeInHierarchy()) return;
    // Walked by index with the size read again each time, because a hook may add components and
    // make the vector reallocate.
    for (size_t i = 0; i < root->components_.size(); ++i)
        EnableComponent(root->components_[i].get());
    auto children = root->transform()->children();  // hooks may re-parent
    for (Transform* child : children)
        if (child->gameObject()->activeSelf()) AwakeHierarchy(child->gameObject());
}

void Engine::DisableHierarchy(GameObject* root) {
    for (size_t i = 0; i < root->components_.size(); ++i) {
        Component* c = root->components_[i].get();
        // Routines stop only on this path, when an object is deactivated or destroyed. Switching
        // off a single component goes straight to DisableComponent and leaves its routines
        // running.
        scheduler_.StopAll(c);
        DisableComponent(c);
    }
    auto children = root->transform()->children();
    for (Transform* child : children)
        if (child->gameObject()->activeSelf()) DisableHierarchy(child->gameObject());
}

void Engine::FlushStarts() {
    // The waiting ones came first: when anything was enabled or activated since they were last
    // looked at, they go before the new ones, in the order they were awoken.
    if (!waitingStart_.empty() && waitingEpoch_ != activationEpoch_) {
        waitingStart_.insert(waitingStart_.end(), pendingStart_.begin(), pendingStart_.end());
        pendingStart_.swap(waitingStart_);
        waitingStart_.clear();
    }
    waitingEpoch_ = activationEpoch_;
    // Start may create components that want Start too; they join the list and run here as well.
    while (!pendingStart_.empty()) {
        // The list is swapped out before the walk, so a Start that awakes new components appends
        // to a fresh list and cannot disturb this loop.
        std::vector<Ref<Component>> batch;
        batch.swap(pendingStart_);
        for (auto& ref : batch) {
            Component* c = ref.Get();
            if (!c || c->started_) continue;
            if (!c->isActiveAndEnabled()) {
                // Parked until the activation epoch changes, which saves testing inactive
                // components again at each flush.
                waitingStart_.push_back(ref);
                continue;
            }
            c->started_ = true;
            SafeCall(c, "Start", [&] { c->Start(); });
        }
    }
}

namespace {
/// How many components ahead the update walks ask for the memory they will read.
constexpr size_t kHookAhead = 4;
}  // namespace

template <class Fn>
void Engine::ForEachComponent(uint8_t skipIfEmpty, Fn&& fn) {
    const int hook = skipIfEmpty == Component::kEmptyUpdate        ? 0
                     : skipIfEmpty == Component::kEmptyFixedUpdate ? 1
                                                                   : 2;
    for (Scene* scene : {persistent_.get(), active_.get()}) {
        auto& list = scene->hooks_[hook].items;
        bool prune = false;
        // Components joining during the walk (moved here from another scene) are reached too.
        for (size_t i = 0;; ++i) {
            if (i >= list.size() && !(scene->RefreshHook(hook, skipIfEmpty) && i < list.size()))
                break;
            // Components lie apart in memory and each is read first here: ask for the next ones
            // (and, a little later, their objects) ahead, so those reads overlap.
            if (i + 2 * kHookAhead < list.size()) __builtin_prefetch(list[i + 2 * kHookAhead]);
            if (i + kHookAhead < list.size())
                if (const Component* next = list[i + kHookAhead])
                    __builtin_prefetch(next->gameObject_);
            Component* c = list[i];
            if (!c || (c->emptyHooks_ & skipIfEmpty)) {
                prune = true;
                continue;
            }
            if (!c->started_ || !c->enabled_ || !c->gameObject_->activeInHierarchy()) continue;
            fn(c);
            // The hook turned out to be the empty default (or the component is gone): it leaves
            // the list.
            const Component* after = list[i];
            if (!after || (after->emptyHooks_ & skipIfEmpty)) prune = true;
        }
        if (prune) scene->PruneHook(hook, skipIfEmpty);
    }
}

void Engine::Frame(float realDeltaSeconds) {
    float dt = std::clamp(realDeltaSeconds, 0.0f, Time::maximumDeltaTime);
    ++Time::frameCount;
    Time::unscaledDeltaTime = dt;
    Time::unscaledTime += dt;
    const float scaled = dt * std::max(0.0f, Time::timeScale);

    for (auto& s : systems_)
        s->PollInput();
    FlushStarts();

    // Fixed steps follow scaled time: at time scale 0 none run.
    fixedAccumulator_ += scaled;
    int steps = 0;
    const float fdt = Time::fixedDeltaTime;
    while (fixedAccumulator_ >= fdt - 1e-6 && steps < maxFixedStepsPerFrame) {
        fixedAccumulator_ -= fdt;
        ++steps;
        Time::fixedTime += fdt;
        Time::time = Time::fixedTime;
        Time::deltaTime = fdt;
        Time::inFixedTimeStep = true;
        ForEachComponent(Component::kEmptyFixedUpdate, [](Component* c) {
            SafeCall(c, "FixedUpdate", [&] { c->FixedUpdate(); });
        });
        for (auto& s : systems_)
            s->FixedStep(fdt);
        Time::inFixedTimeStep = false;
        FlushStarts();
    }
    if (steps == maxFixedStepsPerFrame)
        fixedAccumulator_ = std::min(fixedAccumulator_, static_cast<double>(fdt));
    const float stepAlpha =
        fdt > 0 ? std::clamp(static_cast<float>(fixedAccumulator_ / fdt), 0.0f, 1.0f) : 1.0f;
    for (auto& s : systems_)
        s->AfterFixedSteps(stepAlpha);

    // Time runs on from the last fixed step by what is left over: the same clock.
    Time::time = Time::fixedTime + std::max(0.0, fixedAccumulator_);
    Time::deltaTime = scaled;
    FlushStarts();
    ForEachComponent(Component::kEmptyUpdate,
                     [](Component* c) { SafeCall(c, "Update", [&] { c->Update(); }); });
    // Work the updates started on the worker threads (the racers' sensor rays) ends with them.
    WorkerPool::Shared().Settle();
    scheduler_.Run();
    ForEachComponent(Component::kEmptyLateUpdate,
                     [](Component* c) { SafeCall(c, "LateUpdate", [&] { c->LateUpdate(); }); });
    for (auto& s : systems_)
        s->AfterLateUpdate();

    ProcessDestroys();
    ProcessSceneLoads();

    const float alpha = stepAlpha;
    for (auto& s : systems_)
        s->Render(alpha);
    for (auto& s : systems_)
        s->UpdateAudio(dt);
}

void Engine::RequestDestroy(Object* object, float delay) {
    // The delay counts in scaled game time: 2 s asked for at time 10 falls due at 12, and later on
    // the real clock if the game is paused meanwhile.
    if (delay > 0.0f) {
        delayedDestroy_.push_back({Ref<Object>(object), Time::time + delay});
        return;
    }
    if (object->pendingDestroy_) return;
    object->pendingDestroy_ = true;
    // The id is queued, not the pointer, because an earlier entry in the batch may already have
    // freed this object, as when a component's owner goes first.
    pendingDestroy_.push_back(object->id());
}

void Engine::ProcessDestroys() {
    for (auto& d : delayedDestroy_) {
        Object* o = d.target.Get();
        if (o && Time::time >= d.due) {
            RequestDestroy(o, 0.0f);
            // Clearing the target lets the erase below drop this entry together with those whose
            // object has already gone.
            d.target = nullptr;
        }
    }
    std::erase_if(delayedDestroy_, [](const DelayedDestroy& d) { return !d.target; });

    // OnDestroy may destroy more; keep going until nothing is pending.
    while (!pendingDestroy_.empty()) {
        std::vector<ObjectId> batch;
        batch.swap(pendingDestroy_);
        for (ObjectId id : batch) {
            Object* o = Object::Resolve(id);
            if (auto* go = dynamic_cast<GameObject*>(o))
                DestroyNow(go);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyNow(c);
        }
    }
    for (Scene* scene : {persistent_.get(), active_.get(), templates_.get()}) {
        if (scene) scene->Compact();
    }
}

void Engine::DestroyNow(Component* c) {
    WorkerPool::Shared().Settle();            // work on the worker threads may still read it
    if (dynamic_cast<Transform*>(c)) return;  // a transform goes with its object
    GameObject* go = c->gameObject_;
    DisableComponent(c);
    if (c->awoken_ && !c->destroyCalled_) {
        c->destroyCalled_ = true;
        SafeCall(c, "OnDestroy", [&] { c->OnDestroy(); });
    }
    if (Scene* scene = go->scene_) scene->Forget(c);
    auto& list = go->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

void Engine::DestroyNow(GameObject* root) {
    WorkerPool::Shared().Settle();
    if (root->activeInHierarchy()) DisableHierarchy(root);
    std::vector<GameObject*> all;
    root->VisitHierarchy(true, [&](const GameObject* go) {
        all.push_back(const_cast<GameObject*>(go));
        return true;
    });
    for (GameObject* go : all)
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            if (c->awoken_ && !c->destroyCalled_) {
                c->destroyCalled_ = true;
                SafeCall(c, "OnDestroy", [&] { c->OnDestroy(); });
            }
        }
    root->transform()->SetParent(nullptr, false);
    // Marked now, removed from the scene lists when the whole batch is done.
    for (GameObject* go : all) {
        go->pendingDestroy_ = true;
        if (go->scene_) go->scene_->needsCompact_ = true;
    }
}

void Engine::MoveToPersistent(GameObject* root) {
    MoveToScene(root, persistent_.get());
}

void Engine::MoveToScene(GameObject* top, Scene* to) {
    Scene* from = top->scene_;
    if (!to || from == to) return;
    std::vector<GameObject*> all;
    top->VisitHierarchy(true, [&](const GameObject* go) {
        all.push_back(const_cast<GameObject*>(go));
        return true;
    });
    for (GameObject* go : all) {
        Scene* source = go->scene_;
        if (!source || source == to) continue;
        auto it = std::find_if(source->objects_.begin(), source->objects_.end(),
                               [&](const auto& p) { return p.get() == go; });
        if (it == source->objects_.end()) continue;
        to->objects_.push_back(std::move(*it));
        source->objects_.erase(it);
        go->scene_ = to;
        for (auto& c : go->components_) {
            source->Forget(c.get());
            to->components_.push_back(c.get());
        }
        if (go->IsPendingDestroy()) to->needsCompact_ = true;
    }
    if (awakeSuspended() && building_ && from == building_) adoptedWhileBuilding_.push_back(top);
}

void Engine::BuildInto(Scene* scene, const std::function<void()>& build, bool awakeAfter) {
    Scene* previous = building_;
    building_ = scene;
    SuspendAwake();
    // A build step is game code too: whatever it throws, the scene keeps what was built.
    try {
        build();
    } catch (...) {
        const std::string what = Str("Building scene '", scene->name(), "'");
        ReportHookFailure(nullptr, what.c_str(), std::current_exception());
    }
    ResumeAwake();
    building_ = previous;
    if (awakeSuspended()) return;
    if (awakeAfter)
        for (GameObject* root : scene->GetRootGameObjects())
            AwakeHierarchy(root);
    // Objects the build hung under objects of other (live) scenes went there with their roots.
    std::vector<Ref<GameObject>> adopted;
    adopted.swap(adoptedWhileBuilding_);
    for (auto& ref : adopted)
        if (GameObject* go = ref.Get(); go && go->scene_ != scene) AwakeHierarchy(go);
}

void Engine::UnloadActive() {
    Scene* scene = active_.get();
    for (GameObject* root : scene->GetRootGameObjects())
        if (!root->IsPendingDestroy()) RequestDestroy(root, 0.0f);
    // Carried out at once, so the destroy hooks have finished before the systems hear that the
    // scene is gone.
    ProcessDestroys();
    for (auto& s : systems_)
        s->OnSceneUnloaded(*scene);
}

void Engine::ActivateScene(std::unique_ptr<Scene> scene) {
    UnloadActive();
    // Replaced before anything awakes, so objects created by Awake land in the new scene.
    active_ = std::move(scene);
    // One line per scene, so a log shows the way the player took through the game.
    Log::Info("Scene: " + active_->name());
    for (GameObject* root : active_->GetRootGameObjects())
        AwakeHierarchy(root);
}

bool Engine::LoadSceneNow(const std::string& name) {
    const auto* steps = SceneManager::StepsOf(name);
    // Looked up before anything is unloaded, so an unknown name leaves the current scene
    // untouched.
    if (!steps) {
        Log::Error(SceneManager::UnknownSceneMessage(name));
        return false;
    }
    auto scene = std::make_unique<Scene>(name, SceneManager::BuildIndexOf(name));
    Scene* raw = scene.get();
    // The old scene is emptied before the new one is built, unlike a background load, which builds
    // beside the running scene.
    UnloadActive();
    BuildInto(
        raw,
        [&] {
            for (const auto& step : *steps)
                step(*raw);
        },
        false);
    ActivateScene(std::move(scene));
    return true;
}

Scene* Engine::NewEmptyScene(const std::string& name) {
    ActivateScene(std::make_unique<Scene>(name, -1));
    return active_.get();
}

void Engine::RequestLoad(const std::string& name, std::shared_ptr<AsyncOperation> async) {
    // A newer request replaces one still pending, along with any scene staged for it.
    pendingLoad_ = std::make_unique<PendingLoad>();
    pendingLoad_->name = name;
    pendingLoad_->async = std::move(async);
}

void Engine::ProcessSceneLoads() {
    if (!pendingLoad_) return;
    PendingLoad& load = *pendingLoad_;
    const auto* steps = SceneManager::StepsOf(load.name);
    if (!steps) {
        pendingLoad_.reset();
        return;
    }
    if (!load.async) {
        // The name is copied because the reset frees the request. Resetting before the load also
        // keeps a new request made by the scene's Awake hooks.
        std::string name = load.name;
        pendingLoad_.reset();
        LoadSceneNow(name);
        return;
    }
    // A background load builds one step a frame into a staged scene that is not yet updated.
    if (!load.staged)
        load.staged = std::make_unique<Scene>(load.name, SceneManager::BuildIndexOf(load.name));
    if (load.stepsDone < steps->size()) {
        Scene* staged = load.staged.get();
        const auto& step = (*steps)[load.stepsDone];
        BuildInto(
            staged, [&] { step(*staged); }, false);
        ++load.stepsDone;
    }
    // Building fills the first 0.9: three steps report 0.3, 0.6 and 0.9, and 1.0 comes only after
    // activation. While activation is not allowed, the finished scene waits at 0.9.
    load.async->progress =
        0.9f * static_cast<float>(load.stepsDone) / std::max<size_t>(1, steps->size());
    if (load.stepsDone >= steps->size() && load.async->allowSceneActivation) {
        // Both are taken out of the request before it is freed, as activation runs hooks that may
        // request another load.
        auto async = load.async;
        auto staged = std::move(load.staged);
        pendingLoad_.reset();
        ActivateScene(std::move(staged));
        async->progress = 1.0f;
        async->isDone = true;
    }
}

void Engine::ShutdownScenes() {
    scheduler_.Clear();
    UnloadActive();
    for (GameObject* root : persistent_->GetRootGameObjects())
        RequestDestroy(root, 0.0f);
    ProcessDestroys();
    pendingLoad_.reset();
    templates_.reset();
    // Cleared a second time for routines that the destroy hooks started during shutdown.
    scheduler_.Clear();
}

}  // namespace engine
