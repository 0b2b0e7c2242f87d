#pragma once

#include <algorithm>
#include <cmath>
#include <vector>
#include <functional>

#include "engine/core/core.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "harness/game_harness.h"
#include "vehicles/motorbike_controller.h"
#include "vehicles/motorbike_settings.h"

namespace vehicles_test {

using namespace engine;

/// A flat road on the "Track" layer: a static triangle mesh at y = 0, `size` metres square,
/// in cells of `cell` metres.
inline GameObject* MakeFlatRoad(float size = 4000.0f,
                                std::shared_ptr<PhysicMaterial> material = nullptr,
                                float cell = 50.0f) {
    GameObject* road = GameObject::Create("Road");
    road->layer = Layers::NameToLayer("Track");
    auto* mesh = road->AddComponent<MeshCollider>();
    const int n = std::max(1, static_cast<int>(size / cell));
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            vertices.emplace_back(-size / 2 + x * cell, 0.0f, -size / 2 + z * cell);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            uint32_t a = z * (n + 1) + x, b = a + 1, c = a + (n + 1), d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    mesh->SetMesh(std::move(vertices), std::move(triangles));
    mesh->sharedMaterial = std::move(material);
    return road;
}

/// Speed over the ground, km/h.
inline float Kph(const Rigidbody* body) {
    return Vec3::Magnitude(body->velocity()) * 3.6f;
}

/// A test scene with a flat road and one motorbike built from the default settings.
struct BikeScene {
    testing_support::GameHarness harness;
    vehicles::Motorbike_Controller* bike = nullptr;
    Rigidbody* body = nullptr;

    explicit BikeScene(const std::function<void(vehicles::MotorbikeSettings&)>& tune = {},
                       const std::function<void()>& extra = {}) {
        harness.BuildScene("BikeTest", [&] {
            MakeFlatRoad();
            vehicles::MotorbikeSettings settings;
            if (tune) tune(settings);
            bike = vehicles::BuildMotorbike(settings, Vector3(0.0f, 0.05f, 0.0f));
            if (extra) extra();
        });
        body = bike->GetComponent<Rigidbody>();
        // Let the suspension settle before anyone drives.
        harness.StepSeconds(1.0f);
        bike->controllable = true;
    }

    /// Holds `kph` with a simple throttle controller while `each` runs every frame.
    void HoldSpeed(float kph, float seconds, const std::function<void()>& each = {}) {
        float end = Time::time + seconds;
        while (Time::time < end) {
            float error = kph - Kph(body);
            bike->motorInput = Mathf::Clamp01(error * 0.2f);
            harness.Step();
            if (each) each();
        }
    }

    /// Full throttle until `kph` (false if not within `maxSeconds`).
    bool AccelerateTo(float kph, float maxSeconds = 20.0f) {
        bike->motorInput = 1.0f;
        bike->brakeInput = 0.0f;
        return harness.StepUntil([&] { return Kph(body) >= kph; }, maxSeconds);
    }

    bool Grounded(const WheelCollider* w) const { return w->isGrounded(); }
    bool BothGrounded() const {
        return bike->frontWheelCollider->isGrounded() && bike->rearWheelCollider->isGrounded();
    }
};

inline bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace vehicles_test
