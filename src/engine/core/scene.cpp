/*
 * Stores a scene's objects and components, and copies, destroys or keeps objects for game code.
 * The per-type and per-hook lists each remember how far into `components_` they have looked and
 * catch up from there. Forget leaves null holes in that vector so those positions stay true, and
 * Compact later closes the holes and resets all positions together. Instantiate clones a hierarchy
 * while the addresses of Ref ids gather in a shared set, then rewrites those ids through a map
 * from original to copy.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {

namespace detail {
// Instantiate turns this on for the time of the clone and then restores the former value, so a
// nested call leaves the outer one's tracking on.
bool gTrackingRefs = false;
namespace {
// Holds addresses, not ids, so an entry must be untracked before its storage goes away.
std::unordered_set<ObjectId*>& TrackedRefs() {
    static std::unordered_set<ObjectId*> refs;
    return refs;
}
}  // namespace
void TrackRef(ObjectId* id) {
    TrackedRefs().insert(id);
}
void UntrackRef(ObjectId* id) {
    TrackedRefs().erase(id);
}
}  // namespace detail

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
    // The raw pointers go first, so `components_` names no dead component while the objects are
    // being destroyed.
    components_.clear();
    objects_.clear();
}

GameObject* Scene::NewObject(const std::string& name) {
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(name)));
    // The vector holds owning pointers, so this address stays valid when `objects_` grows.
    GameObject* go = objects_.back().get();
    go->scene_ = this;
    return go;
}

// Tests only entries from `scanned` on: with 5 components and `scanned` at 3, just entries 3 and 4
// are looked at. The returned reference survives new types being added to the map, but a later
// call for the same type may grow the list behind it.
const std::vector<Component*>& Scene::TypeList(std::type_index type,
                                               bool (*matches)(const Component*)) const {
    TypeEntry& entry = byType_[type];
    // Kept so that Forget and Compact can test and refresh this entry without knowing T.
    entry.matches = matches;
    for (; entry.scanned < components_.size(); ++entry.scanned) {
        Component* c = components_[entry.scanned];
        if (c && matches(c)) entry.items.push_back(c);
    }
    return entry.items;
}

// The empty flag is tested at the moment of scanning. A component whose flag is set later stays
// listed until PruneHook runs.
bool Scene::RefreshHook(int hook, uint8_t emptyFlag) {
    HookList& list = hooks_[hook];
    const size_t before = list.items.size();
    for (; list.scanned < components_.size(); ++list.scanned) {
        Component* c = components_[list.scanned];
        if (c && !(c->emptyHooks_ & emptyFlag)) list.items.push_back(c);
    }
    return list.items.size() != before;
}

// Shifts the remaining entries, so it must not run while the list is being walked. `scanned` stays
// right because it counts entries of `components_`, not of this list.
void Scene::PruneHook(int hook, uint8_t emptyFlag) {
    std::erase_if(hooks_[hook].items,
                  [&](Component* c) { return c == nullptr || (c->emptyHooks_ & emptyFlag); });
}

void Scene::Forget(Component* component) {
    needsCompact_ = true;
    // Hook lists may be walked right now: leave a hole rather than move the others.
    for (HookList& list : hooks_)
        std::replace(list.items.begin(), list.items.end(), component,
                     static_cast<Component*>(nullptr));
    std::replace(components_.begin(), components_.end(), component,
                 static_cast<Component*>(nullptr));
    // Type lists promise no null entries, so here the item is really erased and later ones move
    // up. The match is a dynamic_cast, which needs the component to be still whole when Forget is
    // called.
    for (auto& [type, entry] : byType_)
        if (entry.matches(component)) std::erase(entry.items, component);
}

void Scene::Compact() {
    if (!needsCompact_) return;
    needsCompact_ = false;
    auto gone = [](Component* c) { return c == nullptr || c->gameObject()->IsPendingDestroy(); };
    // Bring every list up to date first, so that all of them have seen all of `components_`.
    for (auto& [type, entry] : byType_) {
        // The key is already in the map, so this call inserts nothing and the loop over `byType_`
        // stays valid.
        TypeList(type, entry.matches);
        std::erase_if(entry.items, gone);
    }
    static constexpr uint8_t kHookFlags[3] = {Component::kEmptyUpdate, Component::kEmptyFixedUpdate,
                                              Component::kEmptyLateUpdate};
    for (int hook = 0; hook < 3; ++hook) {
        RefreshHook(hook, kHookFlags[hook]);
        std::erase_if(hooks_[hook].items, gone);
    }
    std::erase_if(components_, gone);
    // Positions must shrink with the vector: if 10 entries became 7, an old position of 10 would
    // skip the next three components added.
    for (auto& [type, entry] : byType_)
        entry.scanned = components_.size();
    for (HookList& list : hooks_)
        list.scanned = components_.size();
    // Objects go last because `gone` asks each component for its object, which must still exist.
    std::erase_if(objects_, [](const auto& go) { return go->IsPendingDestroy(); });
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& go : objects_)
        if (!go->transform()->parent()) roots.push_back(go.get());
    return roots;
}

std::vector<Scene*> SearchScenes() {
    std::vector<Scene*> scenes;
    if (!Engine::Exists()) return scenes;
    Engine& e = Engine::Get();
    if (e.persistentScene()) scenes.push_back(e.persistentScene());
    if (e.activeScene()) scenes.push_back(e.activeScene());
    return scenes;
}

namespace {

using IdMap = std::unordered_map<uint64_t, ObjectId>;  // original id → copy id
// Index in the upper half, generation in the lower: index 5, generation 2 gives
// 0x0000000500000002. A reused index with a new generation therefore gets a different key.
uint64_t Key(ObjectId id) {
    return (static_cast<uint64_t>(id.index) << 32) | id.generation;
}

// Copies the node before its children, so each child finds its new parent ready. The object, its
// transform and each component are entered in `map`, since a Ref may point at any of them.
GameObject* CloneHierarchy(const GameObject* src, Transform* parent, IdMap& map) {
    GameObject* go = GameObject::Create(src->name, nullptr);
    go->tag = src->tag;
    go->layer = src->layer;
    if (!src->activeSelf()) go->SetActive(false);
    Transform* t = go->transform();
    t->SetLocalPosition(src->transform()->localPosition());
    t->SetLocalRotation(src->transform()->localRotation());
    t->SetLocalScale(src->transform()->localScale());
    // False keeps the local values just copied instead of recomputing them from the world pose.
    if (parent) t->SetParent(parent, false);
    map[Key(src->id())] = go->id();
    map[Key(src->transform()->id())] = t->id();
    for (const auto& c : src->components()) {
        std::unique_ptr<Component> copy = c->Clone();
        map[Key(c->id())] = copy->id();
        go->AddComponentPtr(std::move(copy));
    }
    for (Transform* child : src->transform()->children())
        CloneHierarchy(child->gameObject(), t, map);
    return go;
}

}  // namespace

GameObject* Instantiate(const GameObject* original, const Vector3& position,
                        const Quaternion& rotation, Transform* parent) {
    if (!original) {
        Log::Error("Instantiate was given no object to copy");
        return nullptr;
    }
    Engine& engine = Engine::Get();
    IdMap map;
    // No copy may wake before its references are re-targeted, or it could act on the original's
    // objects.
    engine.SuspendAwake();
    bool wasTracking = detail::gTrackingRefs;
    auto& tracked = detail::TrackedRefs();
    std::unordered_set<ObjectId*> outer;
    // When a clone is already under way, its collected ids are set aside so that this call
    // rewrites and clears only its own.
    if (wasTracking) outer.swap(tracked);
    detail::gTrackingRefs = true;
    GameObject* root = CloneHierarchy(original, nullptr, map);
    detail::gTrackingRefs = wasTracking;
    // Re-target every reference that pointed into the original hierarchy.
    for (ObjectId* id : tracked) {
        auto it = map.find(Key(*id));
        // Ids missing from the map point outside the copied hierarchy and stay as they are.
        if (it != map.end()) *id = it->second;
    }
    tracked.clear();
    if (wasTracking) tracked.swap(outer);

    root->name = original->name + "(Clone)";
    if (original->isTemplate()) root->SetActive(true);
    Transform* t = root->transform();
    // The parent comes first: the world position and rotation set next are converted into its
    // space.
    if (parent) t->SetParent(parent, false);
    t->SetPosition(position);
    t->SetRotation(rotation);
    engine.ResumeAwake();
    // While an outer suspension still holds, the copy is not woken here.
    if (!engine.awakeSuspended()) engine.AwakeHierarchy(root);
    return root;
}

// Reads the original's local pose as relative to the new parent. With local position (1,0,0) and
// an unrotated, unscaled parent at (10,0,0), the world position passed on is (11,0,0), which
// becomes local (1,0,0) again.
GameObject* Instantiate(const GameObject* original, Transform* parent) {
    if (!original) return Instantiate(original, Vec3::zero, Quat::identity, parent);
    Vector3 p = original->transform()->localPosition();
    Quaternion q = original->transform()->localRotation();
    if (parent) {
        p = parent->TransformPoint(p);
        q = parent->rotation() * q;
    }
    return Instantiate(original, p, q, parent);
}

void Destroy(Object* object, float delay) {
    if (!object || !Engine::Exists()) return;
    Engine::Get().RequestDestroy(object, delay);
}

void DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // A child given here stands for its whole hierarchy, as the topmost ancestor is what gets
    // moved.
    Transform* root = object->transform()->root();
    Engine::Get().MoveToPersistent(root->gameObject());
}

}  // namespace engine
