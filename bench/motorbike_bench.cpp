// Cost of the motorbike per physics step: the controller's work, its two wheels and the
// physics step they drive, for one bike and for a grid of twenty on a triangle-mesh road.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/core.h"
#include "engine/physics/mesh_collider.h"
#include "engine/runtime/runtime.h"
#include "vehicles/motorbike_controller.h"
#include "vehicles/motorbike_settings.h"

namespace {

using namespace engine;

void MakeMeshRoad(float size, float cell) {
    GameObject* road = GameObject::Create("Road");
    road->layer = Layers::NameToLayer("Track");
    auto* mesh = road->AddComponent<MeshCollider>();
    const int n = static_cast<int>(size / cell);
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
}

void BikesPerStep(benchmark::State& state) {
    Log::SetEchoLevel(LogLevel::Error);
    RuntimeOptions options;
    options.headless = true;
    Runtime runtime(options);
    Engine& engine = runtime.engine();
    const int count = static_cast<int>(state.range(0));
    std::vector<vehicles::Motorbike_Controller*> bikes;
    Scene* scene = engine.NewEmptyScene("Bench");
    engine.BuildInto(scene, [&] {
        MakeMeshRoad(6000.0f, 20.0f);
        for (int i = 0; i < count; ++i)
            bikes.push_back(
                vehicles::BuildMotorbike(vehicles::MotorbikeSettings{},
                                         Vector3((i % 5) * 4.0f - 8.0f, 0.05f, (i / 5) * 6.0f)));
    });
    for (int i = 0; i < 100; ++i)
        engine.Frame(0.01f);
    for (auto* b : bikes) {
        b->controllable = true;
        b->motorInput = 0.8f;
        b->steerInput = 0.1f;
    }
    // One frame of 0.01 s is exactly one physics step with the per-frame work around it.
    for (auto _ : state)
        engine.Frame(0.01f);
    state.counters["bikes"] = count;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BikesPerStep)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
