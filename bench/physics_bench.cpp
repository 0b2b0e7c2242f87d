// Cost of one physics step for two-wheelers driving on a triangle-mesh road, and of one ray
// cast against that road.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/core.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/runtime/runtime.h"

namespace {

using namespace engine;

/// A gently rolling road 40 m wide and 1250 m long: 50,000 triangles.
void BuildRoad() {
    GameObject* road = GameObject::Create("Road");
    road->layer = 9;
    // 21 × 1251 vertices span 20 × 1250 quads, and two triangles per quad give the 50,000. The
    // road covers x from -20 to 20 and z from -100 to 1150.
    const int across = 20, along = 1250;
    std::vector<Vector3> v;
    std::vector<uint32_t> t;
    for (int z = 0; z <= along; ++z)
        for (int x = 0; x <= across; ++x)
            v.push_back({x * 2.0f - 20.0f, 0.3f * std::sin(z * 0.05f), z * 1.0f - 100.0f});
    for (int z = 0; z < along; ++z)
        for (int x = 0; x < across; ++x) {
            // A row holds across + 1 = 21 vertices, so the neighbour one row on is i + 21. The
            // first quad becomes {0, 21, 1} and {1, 21, 22}: both wind the same way and share the
            // edge 1–21.
            uint32_t i = z * (across + 1) + x;
            t.insert(t.end(), {i, i + across + 1, i + 1, i + 1, i + across + 1, i + across + 2});
        }
    road->AddComponent<MeshCollider>()->SetMesh(std::move(v), std::move(t));
}

Vector3 StartOf(int index) {
    return {(index % 10) * 3.5f - 16.0f, 0.9f, (index / 10) * 6.0f};
}

void BuildBike(int index) {
    GameObject* bike = GameObject::Create("Bike");
    bike->transform()->SetPosition(StartOf(index));
    auto* rb = bike->AddComponent<Rigidbody>();
    rb->mass = 200.0f;
    // Two wheels in line give no sideways support and nothing here balances the bike, so roll is
    // locked.
    rb->constraints.freezeRotationZ = true;
    auto* box = bike->AddComponent<BoxCollider>();
    box->size = {0.3f, 0.6f, 1.8f};
    box->center = {0, 0.5f, 0};
    for (float z : {0.7f, -0.7f}) {
        GameObject* w = GameObject::Create("Wheel", bike->transform());
        w->transform()->SetLocalPosition({0, 0, z});
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = 0.35f;
        wc->mass = 150.0f;
        wc->suspensionSpring.spring = 60000.0f;
        // Only the rear wheel, at z = -0.7, is driven.
        if (z < 0) wc->motorTorque = 200.0f;
    }
}

// Owns the runtime together with the scene built in it, so a benchmark must keep its World alive
// while it uses the engine reference.
struct World {
    std::unique_ptr<Runtime> runtime;
    explicit World(int bikes) {
        Log::SetEchoLevel(LogLevel::Error);
        runtime = std::make_unique<Runtime>(RuntimeOptions{});
        Engine& e = runtime->engine();
        e.BuildInto(e.NewEmptyScene("Bench"), [&] {
            BuildRoad();
            for (int i = 0; i < bikes; ++i)
                BuildBike(i);
        });
        // Settle on the springs and get rolling before measuring.
        for (int i = 0; i < 100; ++i)
            e.Frame(Time::fixedDeltaTime);
    }
};

void BM_FixedStepBikesOnMeshRoad(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    Engine& e = world.runtime->engine();
    auto bikes = FindObjectsOfType<Rigidbody>();
    int steps = 0;
    for (auto _ : state) {
        e.Frame(Time::fixedDeltaTime);  // exactly one fixed step per frame
        if (++steps % 1000 == 0) {
            // Back to the start line before anyone runs out of road.
            state.PauseTiming();
            for (size_t i = 0; i < bikes.size(); ++i) {
                // The bikes are identical, so the order in which they were found doesn't matter:
                // each start place is filled once.
                bikes[i]->transform()->SetPositionAndRotation(StartOf(static_cast<int>(i)),
                                                              Quat::identity);
                // Both velocities are replaced, because moving the transform alone would carry the
                // old speed and spin into the next 1000 steps.
                bikes[i]->SetVelocity({0, 0, 5});
                bikes[i]->SetAngularVelocity(Vec3::zero);
            }
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FixedStepBikesOnMeshRoad)
    ->Arg(1)
    ->Arg(8)
    ->Arg(20)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);

void BM_RaycastAgainstMeshRoad(benchmark::State& state) {
    World world(0);
    float x = 0.0f;
    for (auto _ : state) {
        RaycastHit hit;
        // The origin sweeps from -15 to just past 15 in steps of 0.37, so successive rays meet
        // different triangles. From height 5 the ray drifts about 0.5 in x before it reaches the
        // road, which keeps the hits within the edges.
        x = x > 15.0f ? -15.0f : x + 0.37f;
        benchmark::DoNotOptimize(Physics::Raycast({x, 5, 300}, {0.1f, -1, 0.5f}, hit, 50.0f));
    }
}
BENCHMARK(BM_RaycastAgainstMeshRoad)->Unit(benchmark::kMicrosecond);

}  // namespace
