#include "engine/core/game_object.h"

#include "engine/core/engine.h"
#include "engine/core/worker_pool.h"

namespace engine {

GameObject::GameObject(const std::string& objectName) : transform_(std::make_unique<Transform>()) {
    name = objectName;
    transform_->gameObject_ = this;
    transform_->name = objectName;
}

GameObject::~GameObject() {
    // Components go first, in reverse order, while the transform still exists.
    while (!components_.empty())
        components_.pop_back();
}

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
    Scene* scene = Engine::Get().creationScene();
    GameObject* go = scene->NewObject(name);
    if (parent) go->transform()->SetParent(parent, false);
    return go;
}

GameObject* GameObject::ParentObject() const {
    Transform* p = transform_->parent();
    return p ? p->gameObject() : nullptr;
}

void GameObject::RefreshActiveInHierarchy() {
    const GameObject* parent = ParentObject();
    const bool active = activeSelf_ && (!parent || parent->activeInHierarchy_);
    if (active != activeInHierarchy_) {
        // Only a component still waiting for its Start can be woken (a lamp switched on again
        // has started long ago).
        bool wakes = false;
        for (const auto& c : components_) {
            if (c->IsBody()) Engine::NoteStructureChange();
            wakes = wakes || !c->started_;
        }
        if (active && wakes) Engine::NoteActivation();
    }
    activeInHierarchy_ = active;
    for (Transform* c : transform_->children())
        c->gameObject()->RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    bool before = activeInHierarchy();
    activeSelf_ = active;
    RefreshActiveInHierarchy();
    bool after = activeInHierarchy();
    // Under an inactive parent the own flag changes but the effective state stays false, so no
    // hooks run. While Awake is suspended only the flags are updated.
    if (before == after || !Engine::Exists() || Engine::Get().awakeSuspended()) return;
    if (after)
        Engine::Get().AwakeHierarchy(this);
    else
        Engine::Get().DisableHierarchy(this);
}

void LayerIndex::BeforeChange() {
    WorkerPool::ExpectNoJob("a layer changed");
    WorkerPool::Shared().Settle();
}

void GameObject::SetLayerRecursively(int newLayer) {
    layer = newLayer;
    for (Transform* c : transform_->children())
        c->gameObject()->SetLayerRecursively(newLayer);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->gameObject_ = this;
    c->emptyHooks_ |= c->InheritedHooks();
    Engine::NoteStructureChange();
    components_.push_back(std::move(component));
    if (scene_) scene_->components_.push_back(c);
    Engine& engine = Engine::Get();
    // On an inactive object the component is only stored; a later SetActive that makes the object
    // active reaches it through AwakeHierarchy.
    if (!engine.awakeSuspended() && activeInHierarchy()) engine.EnableComponent(c);
}

bool GameObject::VisitHierarchy(bool includeInactive,
                                const std::function<bool(const GameObject*)>& fn) const {
    // Only the object's own flag is tested: inactive branches below the start are pruned on the
    // way down, and ancestors above the start are not considered.
    if (!includeInactive && !activeSelf_) return true;
    if (!fn(this)) return false;
    for (Transform* c : transform_->children())
        if (!c->gameObject()->VisitHierarchy(includeInactive, fn)) return false;
    return true;
}

namespace {
/// The first active object, depth-first over every searched scene, for which match holds.
GameObject* FindFirst(const std::function<bool(const GameObject*)>& match) {
    const GameObject* found = nullptr;
    for (Scene* scene : SearchScenes()) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            root->VisitHierarchy(false, [&](const GameObject* go) {
                if (match(go)) found = go;
                return found == nullptr;
            });
            if (found) return const_cast<GameObject*>(found);
        }
    }
    return nullptr;
}
}  // namespace

GameObject* GameObject::Find(const std::string& name) {
    return FindFirst([&](const GameObject* go) { return go->name == name; });
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
    return FindFirst([&](const GameObject* go) { return go->tag == tag; });
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
    std::vector<GameObject*> out;
    // The callback never reports a match, so the walk runs through every searched scene while the
    // matches are gathered on the side.
    FindFirst([&](const GameObject* go) {
        if (go->tag == tag) out.push_back(const_cast<GameObject*>(go));
        return false;
    });
    return out;
}

}  // namespace engine
