// Frames per second of a track-like scene of about 100,000 triangles with shadows and fog at
// 1280 × 720, drawn through OpenGL into a hidden window (needs a display, e.g. Xvfb).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/core.h"
#include "engine/render/camera.h"
#include "engine/render/image_io.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/runtime/runtime.h"

namespace {

using namespace engine;

// The mesh and material are shared pointers taken by value and moved on into the components, so
// many objects can use one mesh and one material.
GameObject* Place(const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                  Vector3 pos) {
    auto* go = GameObject::Create(name);
    go->transform()->SetPosition(pos);
    go->AddComponent<MeshFilter>()->SetMesh(std::move(mesh));
    go->AddComponent<MeshRenderer>()->SetMaterial(std::move(mat));
    return go;
}

// Lays everything out around one ellipse with half-axes 60 and 40: the kerb, trees, barriers and
// riders are scaled or offset copies of points on it.
void BuildTrackScene() {
    auto* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform()->SetPosition({-6, 4, -32});
    cam->transform()->LookAt(Vector3(4, 0, 10));
    cam->AddComponent<Camera>()->fieldOfView = 60;
    auto* sun = GameObject::Create("Sun");
    sun->transform()->SetRotation(Quat::Euler(40, 35, 0));
    sun->AddComponent<Light>();
    RenderSettings::fog = true;
    RenderSettings::fogDensity = 0.008f;
    RenderSettings::fogColor = Color(0.72f, 0.8f, 0.9f, 1);

    auto grass = std::make_shared<Material>("Standard");
    grass->SetMainTexture(ProceduralTextures::Grass(256));
    // 60 repeats over a 600-unit plane make one grass tile 10 units wide.
    grass->mainTextureScale = Vector2(60);
    Place("Ground", MeshBuilder::Plane(600, 600, 150, 150), grass, {0, 0, 0});  // 45k

    std::vector<Vector3> path;
    for (int i = 0; i < 64; ++i) {
        // 64 equal steps round the ellipse: i = 0 gives (0, 0, 40) and i = 16 gives (60, 0, 0). A
        // point for i = 64 would repeat the first, so the loop stops before it.
        float a = i / 64.0f * 2 * Mathf::PI;
        path.push_back({std::sin(a) * 60.0f, 0, std::cos(a) * 40.0f});
    }
    auto road = std::make_shared<Material>("Standard");
    road->SetMainTexture(ProceduralTextures::Asphalt(256));
    Place("Road", MeshBuilder::Strip(path, 10, true, 10, 0.02f), road, {0, 0, 0});
    auto kerb = std::make_shared<Material>("Standard");
    kerb->SetMainTexture(ProceduralTextures::Kerb(128, 2));
    std::vector<Vector3> inner;
    // Each axis has its own factor, so that both half-axes shrink by 5.5 units: 60 becomes 54.5
    // and 40 becomes 34.5. One common factor would move the kerb unevenly from the centre line.
    for (auto p : path)
        inner.push_back(p * Vector3(1.0f - 5.5f / 60.0f, 1, 1.0f - 5.5f / 40.0f));
    Place("Kerb", MeshBuilder::Strip(inner, 1.2f, true, 4, 0.03f), kerb, {0, 0, 0});

    auto tyre = std::make_shared<Material>("Standard");
    tyre->SetColor(Color(0.12f, 0.12f, 0.13f, 1));
    auto tree = std::make_shared<Material>("Standard");
    tree->SetColor(Color(0.2f, 0.42f, 0.15f, 1));
    auto trunk = std::make_shared<Material>("Standard");
    trunk->SetColor(Color(0.4f, 0.28f, 0.18f, 1));
    auto sphere = MeshBuilder::Sphere(2.5f, 24, 16);  // 768
    auto stem = MeshBuilder::Cylinder(0.35f, 3, 12);
    for (int i = 0; i < 64; ++i) {
        // The half step puts the trees between the path points, not level with them.
        float a = (i + 0.5f) / 64.0f * 2 * Mathf::PI;
        // Odd trees stand outside the road on an ellipse of 81 by 54, even ones inside it on 36 by
        // 24.
        float r = (i % 2) ? 1.35f : 0.6f;
        Vector3 p(std::sin(a) * 60.0f * r, 0, std::cos(a) * 40.0f * r);
        Place("Trunk", stem, trunk, p + Vector3(0, 1.5f, 0));
        Place("Crown", sphere, tree, p + Vector3(0, 4.5f, 0));
    }
    auto box = MeshBuilder::Box(Vector3(1.2f, 0.8f, 1.2f));
    auto wall = std::make_shared<Material>("Standard");
    wall->SetColor(Color(0.85f, 0.85f, 0.82f, 1));
    for (int i = 0; i < 64; ++i) {
        // The same scaling as the kerb but outwards by 7 units, to half-axes 67 and 47. Every
        // fourth box takes the dark tyre material, 16 of the 64.
        Vector3 p = path[i] * Vector3(1.0f + 7.0f / 60.0f, 1, 1.0f + 7.0f / 40.0f);
        Place("Barrier", box, (i % 4 == 0) ? tyre : wall, p + Vector3(0, 0.4f, 0));
    }
    auto capsule = MeshBuilder::Capsule(0.6f, 3, 24);
    auto riders = std::make_shared<Material>("Standard");
    riders->SetColor(Color(0.1f, 0.3f, 0.85f, 1));
    for (int i = 0; i < 12; ++i)
        Place("Rider", capsule, riders, path[i] + Vector3(0, 1.5f, 0));
}

void BM_TrackSceneFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        // A skipped benchmark has to return before its timing loop; the message then stands in the
        // report in place of a time.
        state.SkipWithError("no display");
        return;
    }
    RuntimeOptions options;
    options.headless = true;
    options.offscreenDrawing = true;
    // Arg 0 leaves the gles option off and Arg 1 turns it on, so the same scene is measured both
    // ways.
    options.gles = state.range(0) != 0;
    Runtime runtime(options);
    if (!runtime.ok()) {
        state.SkipWithError(runtime.error().c_str());
        return;
    }
    Engine& engine = runtime.engine();
    Scene* scene = engine.NewEmptyScene("Bench");
    engine.BuildInto(scene, BuildTrackScene, true);
    // One frame outside the loop keeps the work of the very first frame out of the timing.
    engine.Frame(1.0f / 125.0f);
    for (auto _ : state)
        engine.Frame(1.0f / 125.0f);
    const RenderStats& st = runtime.renderer()->stats();
    state.counters["triangles"] = static_cast<double>(st.triangles);
    // The rate counter divides the iterations by the measured time: 600 frames in 3 s show as 200.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The picture is read back and saved after the loop, so asking for it doesn't change the
    // measured times.
    if (const char* shot = std::getenv("LEANLINE_BENCH_SHOT")) {
        Image img;
        if (runtime.renderer()->ReadFrame(img)) SavePng(img, shot);
    }
}
BENCHMARK(BM_TrackSceneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
