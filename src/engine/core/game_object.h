#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Component;
class Transform;
class Scene;

namespace detail {
/// The component as a T, or null (defined with Component).
template <class T>
T* ComponentAs(Component* c);
}  // namespace detail

/// A game object's layer. Reads and writes as an `int`; every change of any object's layer is
/// counted, so that answers worked out ahead of time (physics queries filtered by layer) can
/// tell whether a layer changed since.
class LayerIndex {
  public:
    LayerIndex(int value = 0) : value_(value) {}  // NOLINT: converts like the int it stands for
    LayerIndex(const LayerIndex&) = default;
    LayerIndex& operator=(int value) {
        if (value != value_) {
            BeforeChange();
            value_ = value;
            ++changes_;
        }
        return *this;
    }
    LayerIndex& operator=(const LayerIndex& other) { return *this = other.value_; }
    operator int() const { return value_; }  // NOLINT
    /// How many times any object's layer has changed (game thread only).
    static uint64_t changes() { return changes_; }

  private:
    /// Work on the worker threads may be reading layers (the rays they cast filter by them).
    static void BeforeChange();
    int value_;
    static inline uint64_t changes_ = 0;
};

/// A named object in a scene with one transform and an ordered list of components.
class GameObject final : public Object {
  public:
    /// Creates an object in the scene being built (or the active scene).
    static GameObject* Create(const std::string& name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    Transform* transform() const { return transform_.get(); }
    Scene* scene() const { return scene_; }

    std::string tag = "Untagged";
    /// 0..31; an `int` to read and write, that also counts its changes (see `LayerIndex`).
    LayerIndex layer;
    bool CompareTag(const std::string& t) const { return tag == t; }
    /// Sets the layer of this object and every descendant.
    void SetLayerRecursively(int layer);

    bool activeSelf() const { return activeSelf_; }
    /// Active itself and every ancestor active (kept up to date on activation and re-parenting).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Re-derives the cached activity of this object and its descendants.
    void RefreshActiveInHierarchy();
    /// Activates or deactivates; components of objects whose activity changes get
    /// Awake (first activation), OnEnable and OnDisable.
    void SetActive(bool active);
    /// True for inactive templates kept by Resources; copies of them start active.
    bool isTemplate() const { return isTemplate_; }
    /// Makes this an inactive template (no hooks run on it).
    void MarkAsTemplate() {
        isTemplate_ = true;
        activeSelf_ = false;
        RefreshActiveInHierarchy();
    }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    /// Attaches an already made component (used by the copier).
    void AddComponentPtr(std::unique_ptr<Component> component) { Attach(std::move(component)); }
    template <class T>
    T* GetComponent() const {
        if constexpr (std::is_same_v<T, Transform>) {
            return transform_.get();
        } else {
            for (const auto& c : components_)
                if (T* t = detail::ComponentAs<T>(c.get())) return t;
            return nullptr;
        }
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (T* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    /// The first T on this object or a descendant (depth-first in hierarchy order).
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitHierarchy(includeInactive, [&](const GameObject* go) {
            if (!found) found = go->GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitHierarchy(includeInactive, [&](const GameObject* go) {
            for (T* t : go->GetComponents<T>())
                out.push_back(t);
            return true;
        });
        return out;
    }
    /// The first T on this object or an ancestor.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* go = this; go; go = go->ParentObject())
            if (T* t = go->GetComponent<T>()) return t;
        return nullptr;
    }
    /// The object of the parent transform, or null at the root.
    GameObject* ParentObject() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Calls fn(object) depth-first in hierarchy order while it returns true; inactive
    /// branches are skipped unless includeInactive. False if fn stopped the walk.
    bool VisitHierarchy(bool includeInactive,
                        const std::function<bool(const GameObject*)>& fn) const;

    // Scene-wide searches (active objects only).
    static GameObject* Find(const std::string& name);
    static GameObject* FindWithTag(const std::string& tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

  private:
    friend class Scene;
    friend class Engine;
    friend class Component;
    explicit GameObject(const std::string& name);
    void Attach(std::unique_ptr<Component> component);

    std::unique_ptr<Transform> transform_;
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool isTemplate_ = false;
};

}  // namespace engine

#include "engine/core/transform.h"
