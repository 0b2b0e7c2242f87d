#include "engine/physics/backend_bullet_world.h"
#include "engine/physics/backend_bullet_collision_configuration.h"
#include "engine/physics/backend_bullet_scenery_world.h"
#include "engine/physics/backend_bullet_static_rays.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <exception>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/safe_call.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/worker_pool.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/terrain_collider.h"

namespace engine::physics_detail {

namespace {

/// Runs a collision callback on every component of an object, stopping as soon as either side
/// is gone, destroyed or deactivated.
template <class Fn>
void Deliver(GameObject* target, const Ref<Collider>& self, const Ref<Collider>& other,
             const char* hook, Fn&& fn) {
    std::vector<Ref<Component>> list;
    list.reserve(target->components().size());
    for (const auto& c : target->components())
        list.emplace_back(c.get());
    Ref<GameObject> targetRef(target);
    for (auto& ref : list) {
        auto alive = [](Object* o, GameObject* go) {
            return o && !o->IsPendingDestroy() && !go->IsPendingDestroy() &&
                   go->activeInHierarchy();
        };
        Collider* s = self.Get();
        Collider* o = other.Get();
        GameObject* t = targetRef.Get();
        if (!t || !s || !o || !alive(s, s->gameObject()) || !alive(o, o->gameObject()) ||
            !alive(t, t))
            return;
        Component* c = ref.Get();
        // (The object's one transform is the only transform among its components.)
        if (!c || c->IsPendingDestroy() || c == t->transform()) continue;
        SafeCall(c, hook, [&] { fn(c, o); });
    }
}

/// The objects a collider's events go to: its own, and its rigid body's when that differs.
std::vector<GameObject*> Targets(Collider* c) {
    std::vector<GameObject*> out{c->gameObject()};
    if (Rigidbody* rb = c->attachedRigidbody(); rb && rb->gameObject() != c->gameObject())
        out.push_back(rb->gameObject());
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Stepping

void World::Step(float dt) {
    SettleRays();
    ++changes_;
    btVector3 g = ToBt(Physics::gravity);
    world_->setGravity(g);
    for (auto& up : bodies_) {
        BodyProxy& bp = *up;
        btRigidBody& rb = *bp.rb;
        bp.preStepVelocity = FromBt(rb.getLinearVelocity());
        if (bp.kinematic) continue;
        rb.setGravity(bp.body->useGravity ? g : btVector3(0, 0, 0));
        if (!rb.isActive()) continue;
        const Rigidbody& b = *bp.body;
        btVector3 v = rb.getLinearVelocity() / (1.0f + std::max(0.0f, b.drag) * dt);
        btVector3 w = rb.getAngularVelocity() / (1.0f + std::max(0.0f, b.angularDrag) * dt);
        const btMatrix3x3& basis = rb.getWorldTransform().getBasis();
        const RigidbodyConstraints& k = bp.constraints;
        for (int axis = 0; axis < 3; ++axis) {
            bool frozen = axis == 0   ? k.freezeRotationX
                          : axis == 1 ? k.freezeRotationY
                                      : k.freezeRotationZ;
            if (!frozen) continue;
            btVector3 a = basis.getColumn(axis);
            w -= a * w.dot(a);
        }
        rb.setLinearVelocity(v);
        rb.setAngularVelocity(w);
        bp.preStepVelocity = FromBt(v);
    }

    world_->stepSimulation(dt, 0, dt);

    for (auto& up : bodies_) {
        BodyProxy& bp = *up;
        btRigidBody& rb = *bp.rb;
        if (!bp.kinematic && rb.isActive()) {
            btVector3 w = rb.getAngularVelocity();
            float maxW = std::max(0.0f, bp.body->maxAngularVelocity);
            if (w.length2() > maxW * maxW) rb.setAngularVelocity(w * (maxW / w.length()));
        }
        const btTransform& wt = rb.getWorldTransform();
        Quaternion rot = glm::normalize(FromBt(wt.getRotation()));
        Vector3 pos = FromBt(wt.getOrigin()) - rot * bp.com;
        bp.prevPos = bp.currPos;
        bp.prevRot = bp.currRot;
        bp.currPos = pos;
        bp.currRot = rot;
        bp.hasMovePos = bp.hasMoveRot = false;
        bp.showingInterpolated = false;
        if (!bp.shownValid || pos != bp.prevPos || rot != bp.prevRot) WriteBodyPose(bp, pos, rot);
        for (ColliderProxy* cp : bp.triggers)
            PlaceScenery(*cp, false);
    }
    ++changes_;  // and once more when the step is done: boxes moved within it
}

void World::WriteInterpolated(float alpha) {
    SettleRays();
    ++changes_;
    for (auto& up : bodies_) {
        BodyProxy& bp = *up;
        if (!bp.rb || bp.body->interpolation != RigidbodyInterpolation::Interpolate) continue;
        if (bp.prevPos == bp.currPos && bp.prevRot == bp.currRot) continue;
        Transform* t = bp.body->transform();
        if (bp.shownValid && (t->position() != bp.shownPos || t->rotation() != bp.shownRot))
            continue;  // teleported by game code; the next sync takes it over
        WriteBodyPose(bp, glm::mix(bp.prevPos, bp.currPos, alpha),
                      glm::slerp(bp.prevRot, bp.currRot, alpha));
        bp.showingInterpolated = true;
    }
}

void World::RestorePhysicsPoses() {
    SettleRays();
    ++changes_;
    for (auto& up : bodies_) {
        BodyProxy& bp = *up;
        if (!bp.showingInterpolated) continue;
        bp.showingInterpolated = false;
        Transform* t = bp.body->transform();
        if (t->position() != bp.shownPos || t->rotation() != bp.shownRot) continue;
        WriteBodyPose(bp, bp.currPos, bp.currRot);
    }
}

// ---------------------------------------------------------------------------------------------
// Events

ColliderProxy* World::ColliderAt(const btCollisionObject* object, int childIndex) {
    auto* tag = static_cast<ProxyTag*>(object->getUserPointer());
    if (!tag) return nullptr;
    if (tag->kind == ProxyTag::Kind::Collider) return static_cast<ColliderProxy*>(tag);
    auto* bp = static_cast<BodyProxy*>(tag);
    if (bp->solids.empty()) return nullptr;
    if (childIndex >= 0 && childIndex < static_cast<int>(bp->solids.size()))
        return bp->solids[childIndex];
    return bp->solids.front();
}

void World::CollectEvents() {
    SettleRays();
    struct Touch {
        ColliderProxy* a = nullptr;
        ColliderProxy* b = nullptr;
        bool touching = false;
        std::vector<PendingEvent::Point> points;
        Vector3 impulse{0.0f};
    };
    std::map<PairKey, Touch> triggers, contacts;
    int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        if (n == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderProxy* c0 = ColliderAt(o0, pt.m_index0);
            ColliderProxy* c1 = ColliderAt(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // Normals from Bullet point from body 1 towards body 0; keep them towards `a`.
            float sign = 1.0f;
            if (IdKey(c0->collider) > IdKey(c1->collider)) {
                std::swap(c0, c1);
                sign = -1.0f;
            }
            PairKey key{IdKey(c0->collider), IdKey(c1->collider)};
            bool trigger = c0->key.isTrigger || c1->key.isTrigger;
            Touch& t = (trigger ? triggers : contacts)[key];
            t.a = c0;
            t.b = c1;
            float d = pt.getDistance();
            if (d <= (trigger ? 0.0f : kTouchDistance)) t.touching = true;
            if (trigger) continue;
            Vector3 normal = FromBt(pt.m_normalWorldOnB) * sign;
            Vector3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            t.points.push_back({point, normal, d});
            t.impulse += normal * pt.getAppliedImpulse();
        }
    }

    std::map<PairKey, std::pair<Ref<Collider>, Ref<Collider>>> nowTriggers;
    for (auto& [key, t] : triggers) {
        bool was = triggerPairs_.count(key) > 0;
        if (!t.touching && !was) continue;
        nowTriggers[key] = {Ref<Collider>(t.a->collider), Ref<Collider>(t.b->collider)};
        PendingEvent e;
        e.type = was ? PendingEvent::Type::TriggerStay : PendingEvent::Type::TriggerEnter;
        e.a = t.a->collider;
        e.b = t.b->collider;
        events_.push_back(std::move(e));
    }
    for (auto& [key, refs] : triggerPairs_) {
        if (nowTriggers.count(key)) continue;
        PendingEvent e;
        e.type = PendingEvent::Type::TriggerExit;
        e.a = refs.first;
        e.b = refs.second;
        events_.push_back(std::move(e));
    }
    triggerPairs_ = std::move(nowTriggers);

    std::map<PairKey, bool> nowContacts;
    for (auto& [key, t] : contacts) {
        bool was = contactPairs_.count(key) > 0;
        if (!t.touching && !was) continue;
        nowContacts[key] = true;
        if (was) continue;
        PendingEvent e;
        e.type = PendingEvent::Type::CollisionEnter;
        e.a = t.a->collider;
        e.b = t.b->collider;
        Vector3 va = t.a->owner ? t.a->owner->preStepVelocity : Vector3(0.0f);
        Vector3 vb = t.b->owner ? t.b->owner->preStepVelocity : Vector3(0.0f);
        e.relativeVelocity = va - vb;
        e.impulse = t.impulse;
        for (const auto& p : t.points)
            if (p.separation <= kTouchDistance) e.points.push_back(p);
        events_.push_back(std::move(e));
    }
    contactPairs_ = std::move(nowContacts);
}

void World::DispatchEvents() {
    SettleRays();
    std::vector<PendingEvent> events;
    events.swap(events_);
    for (const PendingEvent& e : events) {
        Collider* a = e.a.Get();
        Collider* b = e.b.Get();
        if (!a || !b) continue;
        auto both = [&](const char* hook, auto&& fn) {
            for (GameObject* target : Targets(a))
                Deliver(target, e.a, e.b, hook,
                        [&](Component* c, Collider* other) { fn(c, other, true); });
            if (!e.a.Get() || !e.b.Get()) return;
            for (GameObject* target : Targets(e.b.Get()))
                Deliver(target, e.b, e.a, hook,
                        [&](Component* c, Collider* other) { fn(c, other, false); });
        };
        switch (e.type) {
            case PendingEvent::Type::TriggerEnter:
                both("OnTriggerEnter",
                     [](Component* c, Collider* o, bool) { c->OnTriggerEnter(o); });
                break;
            case PendingEvent::Type::TriggerStay:
                both("OnTriggerStay", [](Component* c, Collider* o, bool) { c->OnTriggerStay(o); });
                break;
            case PendingEvent::Type::TriggerExit:
                both("OnTriggerExit", [](Component* c, Collider* o, bool) { c->OnTriggerExit(o); });
                break;
            case PendingEvent::Type::CollisionEnter:
                both("OnCollisionEnter", [&](Component* c, Collider* other, bool isA) {
                    Collider* self = isA ? e.a.Get() : e.b.Get();
                    float s = isA ? 1.0f : -1.0f;
                    Collision col;
                    col.collider = other;
                    col.rigidbody = other->attachedRigidbody();
                    col.gameObject =
                        col.rigidbody ? col.rigidbody->gameObject() : other->gameObject();
                    col.transform = col.gameObject->transform();
                    col.relativeVelocity = e.relativeVelocity * s;
                    col.impulse = e.impulse * s;
                    for (const auto& p : e.points)
                        col.contacts.push_back({p.point, p.normal * s, self, other, p.separation});
                    c->OnCollisionEnter(col);
                });
                break;
        }
    }
}

}  // namespace engine::physics_detail
