#pragma once

#include <functional>
#include <memory>
#include <string>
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

  private:
    friend class Engine;
    friend class GameObject;
    GameObject* NewObject(const std::string& name);

    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    /// Every component in creation order; null where one was destroyed (compacted each frame).
    std::vector<Component*> components_;
};

/// The scenes a search looks in: the survivors of scene loads, then the active scene.
std::vector<Scene*> SearchScenes();

/// Every T on active objects (all objects with includeInactive), in creation order.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Scene* scene : SearchScenes()) {
        const auto& list = scene->components();
        for (size_t i = 0; i < list.size(); ++i) {
            Component* c = list[i];
            if (!c || (!includeInactive && !c->gameObject()->activeInHierarchy())) continue;
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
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
