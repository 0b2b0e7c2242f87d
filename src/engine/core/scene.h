#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"

namespace engine {

/// The objects of one loaded scene, in creation order.
class Scene {
  public:
    Scene(std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    /// Objects without a parent, in creation order.
    std::vector<GameObject*> GetRootGameObjects() const;
    size_t objectCount() const { return objects_.size(); }
    /// Every component in creation order; entries may be null until the frame ends.
    const std::vector<Component*>& components() const { return components_; }

    /// The components that are a T (by dynamic type), in creation order, without null entries.
    /// Kept per type: the first call for a type goes through the scene once, later calls only
    /// look at components added since, so a lookup costs what it returns.
    template <class T>
    const std::vector<Component*>& ComponentsOfType() const {
        return TypeList(std::type_index(typeid(T)),
                        [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
    }

  private:
    friend class Engine;
    friend class GameObject;
    GameObject* NewObject(const std::string& name);
    const std::vector<Component*>& TypeList(std::type_index type,
                                            bool (*matches)(const Component*)) const;
    /// Takes a component out of the lists at once (its entry in `components_` becomes null).
    void Forget(Component* component);
    /// Drops null entries and the components of objects being destroyed.
    void Compact();

    struct TypeEntry {
        bool (*matches)(const Component*) = nullptr;
        std::vector<Component*> items;
        /// How many entries of `components_` have been looked at.
        size_t scanned = 0;
    };

    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    /// Every component in creation order; null where one was destroyed (compacted each frame).
    std::vector<Component*> components_;
    mutable std::unordered_map<std::type_index, TypeEntry> byType_;

    /// Per update hook (Update, FixedUpdate, LateUpdate): the components that may do something
    /// in it, in creation order; entries may be null until the next prune. Components found to
    /// have the base class's empty hook drop out.
    struct HookList {
        std::vector<Component*> items;
        size_t scanned = 0;
    };
    HookList hooks_[3];
    /// Appends the components added since the last call; true when the list grew.
    bool RefreshHook(int hook, uint8_t emptyFlag);
    void PruneHook(int hook, uint8_t emptyFlag);
    /// Something was forgotten or marked for destruction since the last compaction.
    bool needsCompact_ = false;
};

/// The scenes a search looks in: the survivors of scene loads, then the active scene.
std::vector<Scene*> SearchScenes();

/// Every T on active objects (all objects with includeInactive), in creation order.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Scene* scene : SearchScenes()) {
        for (Component* c : scene->ComponentsOfType<T>()) {
            if (!includeInactive && !c->gameObject()->activeInHierarchy()) continue;
            if constexpr (std::is_base_of_v<Component, T>)
                out.push_back(static_cast<T*>(c));
            else
                out.push_back(dynamic_cast<T*>(c));
        }
    }
    return out;
}

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

/// Deep copy of an object and its hierarchy: every component by its copy constructor, every
/// Ref that pointed inside the copied hierarchy re-targeted to the copy, the root named
/// "<name>(Clone)". Copies of templates start active.
GameObject* Instantiate(const GameObject* original, const Vector3& position,
                        const Quaternion& rotation, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);

/// Copies the component's object and returns the matching component of the copy.
template <class T>
T* Instantiate(const T* original, const Vector3& position, const Quaternion& rotation,
               Transform* parent = nullptr) {
    GameObject* copy = Instantiate(original->gameObject(), position, rotation, parent);
    return copy ? copy->GetComponent<T>() : nullptr;
}

/// Destroys an object or component at the end of the frame (or after `delay` seconds of game
/// time). Until then it works as before; afterwards every Ref to it resolves to null.
void Destroy(Object* object, float delay = 0.0f);
/// Keeps the object (made a root) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

}  // namespace engine
