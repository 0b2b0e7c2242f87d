#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

/// Handle of a started routine, for StopCoroutine.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

/// Declares the copy hook and type name of a concrete component class.
#define ENGINE_COMPONENT(Type)                                    \
  public:                                                         \
    std::unique_ptr<::engine::Component> Clone() const override { \
        return std::make_unique<Type>(*this);                     \
    }                                                             \
    const char* TypeName() const override {                       \
        return #Type;                                             \
    }                                                             \
    uint8_t InheritedHooks() const override {                     \
        return ::engine::Component::InheritedHooksOf<Type>();     \
    }                                                             \
    bool InheritsStart() const override {                         \
        return ::engine::Component::InheritsStartOf<Type>();      \
    }                                                             \
    static const void* StaticTypeTag() {                          \
        static const char tag = 0;                                \
        return &tag;                                              \
    }                                                             \
    const void* TypeTag() const override {                        \
        return StaticTypeTag();                                   \
    }                                                             \
                                                                  \
  private:

/// Behaviour attached to a game object. The engine calls the hooks below; a disabled component
/// gets no update calls. Components are copied by their copy constructors when their object is
/// instantiated, so every member must copy correctly (use `Ref` for links to other objects).
class Component : public Object {
  public:
    Component() = default;
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    virtual std::unique_ptr<Component> Clone() const = 0;
    virtual const char* TypeName() const = 0;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    bool enabled() const { return enabled_; }
    /// Enables or disables the component; OnEnable/OnDisable follow when its object is active.
    void SetEnabled(bool enabled);
    /// Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// True for a component that the colliders and wheels under it move with (a rigid body):
    /// switching it on or off changes `Engine::StructureEpoch`.
    virtual bool IsBody() const { return false; }

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    // The base versions do nothing and note that, so the frame loop passes this component by
    // for that hook from then on (a class that overrides one never reaches the base).
    virtual void Update() { emptyHooks_ |= kEmptyUpdate; }
    virtual void FixedUpdate() { emptyHooks_ |= kEmptyFixedUpdate; }
    virtual void LateUpdate() { emptyHooks_ |= kEmptyLateUpdate; }
    virtual void OnDestroy() {}

    /// The update hooks (kEmpty* flags) that no class between Component and this one declares,
    /// so they are the empty defaults: the frame loop never lists the component for them.
    virtual uint8_t InheritedHooks() const { return 0; }
    /// Whether no class between Component and this one declares Start: together with all
    /// three update hooks inherited, the component has nothing to wait for before its first
    /// frame.
    virtual bool InheritsStart() const { return false; }
    /// One address per concrete class (from `ENGINE_COMPONENT`), null for others.
    virtual const void* TypeTag() const { return nullptr; }
    template <class T>
    static constexpr uint8_t InheritedHooksOf() {
        using Hook = void (Component::*)();
        return (std::is_same_v<decltype(&T::Update), Hook> ? kEmptyUpdate : 0) |
               (std::is_same_v<decltype(&T::FixedUpdate), Hook> ? kEmptyFixedUpdate : 0) |
               (std::is_same_v<decltype(&T::LateUpdate), Hook> ? kEmptyLateUpdate : 0);
    }
    template <class T>
    static constexpr bool InheritsStartOf() {
        return std::is_same_v<decltype(&T::Start), void (Component::*)()>;
    }
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerStay(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnAnimatorIK(int layerIndex) {}
    virtual void OnWillRenderObject() {}

    /// Starts a timed sequence owned by this component; it runs until its first wait at once and
    /// stops when the object is destroyed or deactivated.
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    /// Calls fn after `delay` seconds of game time.
    void Invoke(const std::string& name, std::function<void()> fn, float delay);
    /// Calls fn after `delay` seconds, then every `rate` seconds, all on game time.
    void InvokeRepeating(const std::string& name, std::function<void()> fn, float delay,
                         float rate);
    void CancelInvoke();
    void CancelInvoke(const std::string& name);
    bool IsInvoking(const std::string& name) const;

    // Shortcuts to the object's lookups.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    bool CompareTag(const std::string& tag) const;

  protected:
    static constexpr uint8_t kEmptyUpdate = 1, kEmptyFixedUpdate = 2, kEmptyLateUpdate = 4;

  private:
    friend class GameObject;
    friend class Engine;
    friend class Scene;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  ///< OnEnable ran and OnDisable has not yet
    bool destroyCalled_ = false;
    uint8_t emptyHooks_ = 0;
};

}  // namespace engine

#include "engine/core/game_object.h"

namespace engine {
namespace detail {
/// Whether a class is a T never changes, so the answer of the cast is remembered for the last
/// few classes asked about (looking a component up by type runs many times a frame).
template <class T>
T* ComponentAs(Component* c) {
    if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c);
    } else {
        const void* tag = c->TypeTag();
        if (!tag) return dynamic_cast<T*>(c);
        struct Known {
            const void* tag = nullptr;
            bool is = false;
        };
        thread_local Known known[16];
        thread_local unsigned next = 0;
        for (const Known& k : known)
            if (k.tag == tag) return k.is ? static_cast<T*>(c) : nullptr;
        T* t = dynamic_cast<T*>(c);
        known[next++ % 16] = {tag, t != nullptr};
        return t;
    }
}
}  // namespace detail
template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
}  // namespace engine
