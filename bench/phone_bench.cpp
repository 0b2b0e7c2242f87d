// The phone's extra per-frame work: the inverse-kinematics pass of a full grid of riders, and
// a Saltmarsh Bay frame looking over the sea with its reflection on and off (drawn through
// OpenGL into a hidden window, so it needs a display, e.g. Xvfb).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cameras/reflection.h"
#include "content/content.h"
#include "content/track/track_scene.h"
#include "content/vehicle/rider_builder.h"
#include "control/player_control.h"
#include "engine/anim/animator.h"
#include "engine/core/core.h"
#include "engine/platform/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/runtime/runtime.h"
#include "vehicles/car_controller.h"

namespace {

using namespace engine;

/// 20 riders on plain vehicles, steering and at speed, as on a full grid.
void BM_RiderIKPass(benchmark::State& state) {
    RuntimeOptions options;
    options.headless = true;
    Runtime runtime(options);
    Engine& engine = runtime.engine();
    Scene* scene = engine.NewEmptyScene("Riders");
    engine.BuildInto(scene, [] {
        for (int i = 0; i < 20; ++i) {
            GameObject* root = GameObject::Create("Vehicle " + std::to_string(i));
            root->transform()->SetPosition(Vector3(i * 3.0f, 0, 0));
            auto* car = root->AddComponent<vehicles::Car_Controller>();
            car->topSpeed = 200.0f;
            car->currentSpeed = 150.0f;
            car->steerInput = std::sin(i * 0.7f);
            Transform* chassis = GameObject::Create("Chassis", root->transform())->transform();
            Transform* bars = GameObject::Create("Handlebars", chassis)->transform();
            bars->SetLocalPosition(Vector3(0, 1.05f, 0.45f));
            bars->SetLocalRotation(Quat::Euler(0, car->steerInput * 20.0f, 0));
            content::RiderMounts m;
            m.seat = Vector3(0, 0.86f, -0.32f);
            m.handlebars = bars;
            m.leftPeg = Vector3(-0.17f, 0.42f, -0.12f);
            m.rightPeg = Vector3(0.17f, 0.42f, -0.12f);
            content::BuildRider(chassis, {Color(0.2f), Color(0.9f)}, m);
        }
    });
    engine.Frame(1.0f / 125.0f);
    const std::vector<Animator*> riders = Animator::active();
    for (auto _ : state)
        for (Animator* a : riders)
            a->RunIKPass();
    state.counters["riders"] = static_cast<double>(riders.size());
}
BENCHMARK(BM_RiderIKPass)->Unit(benchmark::kMicrosecond);

/// Arg 1: the sea reflects; 0: its reflection is switched off.
void BM_SaltmarshSeaFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    RuntimeOptions options;
    options.headless = true;
    options.offscreenDrawing = true;
    Runtime runtime(options);
    if (!runtime.ok()) {
        state.SkipWithError(runtime.error().c_str());
        return;
    }
    // The race scene reads and writes its preferences; a throw-away store keeps them.
    const std::string prefs =
        (std::filesystem::temp_directory_path() / "leanline_bench_prefs.db").string();
    std::filesystem::remove(prefs);
    Prefs::Open(prefs);
    content::RegisterAll();
    control::PlayerControl::autopilot = true;
    Engine& engine = runtime.engine();
    const content::TrackDefinition* bay = nullptr;
    for (const auto& t : content::RegisteredTracks())
        if (t.name == "Saltmarsh Bay") bay = &t;
    if (!bay || !engine.LoadSceneNow(bay->name)) {
        state.SkipWithError("no Saltmarsh Bay");
        return;
    }
    for (int i = 0; i < 60; ++i)
        engine.Frame(1.0f / 125.0f);
    // One view over the grid towards the sea, the race's own cameras off.
    for (Camera* c : Camera::allCameras())
        c->SetEnabled(false);
    GameObject* player = GameObject::FindWithTag("Player");
    auto* eye = GameObject::Create("BenchCamera");
    const Vector2 sea = bay->look.seaDirection;
    const Vector3 at = player ? player->transform()->position() : Vector3(0);
    eye->transform()->SetPosition(at + Vector3(0, 6, 0) - Vector3(sea.x, 0, sea.y) * 10.0f);
    eye->transform()->SetRotation(
        Quat::Euler(10.0f, std::atan2(sea.x, sea.y) * Mathf::Rad2Deg, 0.0f));
    eye->AddComponent<Camera>()->farClipPlane = 1500.0f;
    for (auto* r : FindObjectsOfType<cameras::Reflection>())
        r->SetEnabled(state.range(0) != 0);
    engine.Frame(1.0f / 125.0f);
    for (auto _ : state)
        engine.Frame(1.0f / 125.0f);
    state.counters["cameras"] = runtime.renderer()->stats().cameras;
    control::PlayerControl::autopilot = false;
    Prefs::Close();
    std::filesystem::remove(prefs);
}
BENCHMARK(BM_SaltmarshSeaFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
