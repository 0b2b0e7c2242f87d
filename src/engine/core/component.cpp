#include "engine/core/component.h"

#include "engine/core/engine.h"

namespace engine {

// Only the enabled flag is carried over. The copy has no game object yet and its lifecycle flags
// start cleared, so it gets its own Awake and Start.
Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() {
    Engine::NoteHierarchyChange();
}

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (enabled && !started_) Engine::NoteActivation();
    if (IsBody()) Engine::NoteStructureChange();
    if (!Engine::Exists() || !gameObject_) return;
    if (enabled)
        Engine::Get().EnableComponent(this);
    else
        Engine::Get().DisableComponent(this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

bool Component::CompareTag(const std::string& tag) const {
    return gameObject_->CompareTag(tag);
}

RoutineId Component::StartCoroutine(Routine routine) {
    return Engine::Get().scheduler().Start(this, std::move(routine));
}
void Component::StopCoroutine(RoutineId id) {
    Engine::Get().scheduler().Stop(id);
}
void Component::StopAllCoroutines() {
    if (Engine::Exists()) Engine::Get().scheduler().StopAll(this);
}

void Component::Invoke(const std::string& name, std::function<void()> fn, float delay) {
    Engine::Get().scheduler().Invoke(this, name, std::move(fn), delay, 0.0f);
}
void Component::InvokeRepeating(const std::string& name, std::function<void()> fn, float delay,
                                float rate) {
    Engine::Get().scheduler().Invoke(this, name, std::move(fn), delay, rate);
}
void Component::CancelInvoke() {
    Engine::Get().scheduler().CancelInvoke(this, nullptr);
}
void Component::CancelInvoke(const std::string& name) {
    Engine::Get().scheduler().CancelInvoke(this, &name);
}
bool Component::IsInvoking(const std::string& name) const {
    return Engine::Get().scheduler().IsInvoking(this, name);
}

}  // namespace engine
