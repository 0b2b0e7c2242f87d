/*
 * Gives the physics tests a scene to fill, box-shaped objects to put in it and a component that
 * records callbacks. A test passes Build a lambda that creates its objects, then steps the harness
 * and queries the engine or reads the recorded events. Floor and trigger are both made by the
 * general box helper and differ only in size, place, layer and trigger flag.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/terrain.h"
#include "engine/physics/terrain_collider.h"
#include "engine/physics/wheel_collider.h"
#include "harness/game_harness.h"

namespace physics_test {

using namespace engine;

/// Counts every physics callback an object receives.
class EventLog final : public Component {
    ENGINE_COMPONENT(EventLog)
  public:
    // The first three count trigger callbacks only; a solid contact raises collisions instead.
    int enters = 0, stays = 0, exits = 0, collisions = 0;
    std::vector<std::string> enteredNames;
    std::vector<float> impactSpeeds;
    std::vector<int> contactCounts;
    // Shorter than impactSpeeds when a collision arrived without contact points, so the same index
    // may mean different collisions.
    std::vector<Vector3> firstNormals;
    /// Destroys this object on its first collision or trigger entry.
    bool destroySelfOnEvent = false;
    void OnTriggerEnter(Collider* other) override {
        ++enters;
        enteredNames.push_back(other->gameObject()->name);
        // The entry is logged before the object asks for its own destruction, so the record is
        // complete by then.
        if (destroySelfOnEvent) Destroy(gameObject());
    }
    void OnTriggerStay(Collider*) override { ++stays; }
    void OnTriggerExit(Collider*) override { ++exits; }
    void OnCollisionEnter(const Collision& c) override {
        ++collisions;
        impactSpeeds.push_back(Vec3::Magnitude(c.relativeVelocity));
        contactCounts.push_back(c.contactCount());
        if (c.contactCount() > 0) firstNormals.push_back(c.GetContact(0).normal);
        if (destroySelfOnEvent) Destroy(gameObject());
    }
};

/// A headless game with an empty scene; objects are made with the helpers below inside Build.
class PhysicsTest : public ::testing::Test {
  protected:
    testing_support::GameHarness game;

    void Build(const std::function<void()>& build) { game.BuildScene("PhysicsTest", build); }

    static GameObject* Box(const std::string& name, const Vector3& pos, const Vector3& size,
                           float mass = 0.0f, int layer = 0) {
        GameObject* go = GameObject::Create(name);
        go->layer = layer;
        go->transform()->SetPosition(pos);
        go->AddComponent<BoxCollider>()->size = size;
        // Zero or negative mass adds no Rigidbody, which leaves the box static.
        if (mass > 0) go->AddComponent<Rigidbody>()->mass = mass;
        return go;
    }
    /// A flat static floor whose top is at y = 0.
    static GameObject* Ground(int layer = 9, float extent = 400.0f) {
        // One metre thick and centred at -0.5, so it spans y from -1 to 0.
        return Box("Ground", {0, -0.5f, 0}, {extent, 1, extent}, 0.0f, layer);
    }
    static GameObject* TriggerBox(const std::string& name, const Vector3& pos, const Vector3& size,
                                  int layer = 2) {
        GameObject* go = Box(name, pos, size, 0.0f, layer);
        go->GetComponent<BoxCollider>()->isTrigger = true;
        return go;
    }
};

}  // namespace physics_test
