// What the renderer does without a GPU: the same scene runs headless with the null backend.
#include <gtest/gtest.h>

#include "harness/game_harness.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_system.h"
#include "render_test_scene.h"

using namespace engine;

namespace {

/// Counts the cameras that were about to draw its object.
class WatchRender final : public Component {
    ENGINE_COMPONENT(WatchRender)
  public:
    int calls = 0;
    std::vector<std::string> cameras;
    void OnWillRenderObject() override {
        ++calls;
        cameras.push_back(Camera::current() ? Camera::current()->gameObject()->name : "none");
    }
};

TEST(RenderLogic, TestSceneRunsHeadlessWithHooksInDepthOrder) {
    testing_support::GameHarness h;
    ASSERT_NE(h.runtime().renderer(), nullptr);
    EXPECT_TRUE(h.runtime().renderer()->isNull());
    render_test::TestScene s;
    WatchRender* watch = nullptr;
    Camera* second = nullptr;
    h.BuildScene("Drawing", [&] {
        s = render_test::BuildTestScene();
        watch = s.box->AddComponent<WatchRender>();
        auto* go = GameObject::Create("Rear view");
        go->transform()->SetPosition({0, 3, -8});
        second = go->AddComponent<Camera>();
        second->depth = -1;  // draws before the main camera
    });
    s.burst->Emit(20);
    h.Step(3);
    EXPECT_EQ(s.burst->particleCount(), 20);
    ASSERT_EQ(watch->calls, 6);
    EXPECT_EQ(watch->cameras[0], "Rear view");
    EXPECT_EQ(watch->cameras[1], "Main Camera");
    EXPECT_TRUE(s.box->GetComponent<MeshRenderer>()->isVisible());
    const RenderStats& st = h.runtime().renderer()->stats();
    EXPECT_EQ(st.cameras, 2);
    EXPECT_GT(st.shadowCasters, 0);
    EXPECT_GE(st.drawCalls, 8);  // ground, box, glass and particles per camera

    // Out of view, out of the culling mask, or behind a disabled renderer: no hook.
    watch->calls = 0;
    s.box->layer = 9;
    second->cullingMask = ~(1 << 9);
    s.camera->cullingMask = ~(1 << 9);
    h.Step(1);
    EXPECT_EQ(watch->calls, 0);
    s.box->layer = 0;
    s.box->transform()->SetPosition({0, 1, -50});
    h.Step(1);
    EXPECT_EQ(watch->calls, 0);
    EXPECT_FALSE(s.box->GetComponent<MeshRenderer>()->isVisible());
}

TEST(RenderLogic, DisabledCameraDrawsOnlyOnDemandAndSetsCurrent) {
    testing_support::GameHarness h;
    render_test::TestScene s;
    WatchRender* watch = nullptr;
    h.BuildScene("Demand", [&] {
        s = render_test::BuildTestScene();
        watch = s.box->AddComponent<WatchRender>();
        s.camera->SetEnabled(false);
    });
    h.Step(2);
    EXPECT_EQ(watch->calls, 0);
    EXPECT_EQ(Camera::main(), nullptr);
    s.camera->Render();
    EXPECT_EQ(watch->calls, 1);
    EXPECT_EQ(watch->cameras[0], "Main Camera");
    EXPECT_EQ(Camera::current(), nullptr);
}

TEST(RenderLogic, MeshesUploadOnlyWhenChanged) {
    testing_support::GameHarness h;
    std::shared_ptr<Mesh> dynamicMesh;
    h.BuildScene("Uploads", [&] {
        render_test::BuildTestScene();
        auto* go = GameObject::Create("Marks");
        dynamicMesh = std::make_shared<Mesh>();
        dynamicMesh->MarkDynamic();
        dynamicMesh->SetVertices({{0, 0.1f, 0}, {0, 0.1f, 1}, {1, 0.1f, 0}});
        dynamicMesh->SetTriangles({0, 1, 2});
        go->AddComponent<MeshFilter>()->SetMesh(dynamicMesh);
        go->AddComponent<MeshRenderer>()->SetMaterial(std::make_shared<Material>("Skidmarks"));
    });
    const RenderStats& st = h.runtime().renderer()->stats();
    h.Step(1);
    uint64_t afterFirst = st.meshUploads;
    h.Step(5);
    // Only the particle billboards (none alive) could change; nothing else re-uploads.
    EXPECT_EQ(st.meshUploads, afterFirst);
    dynamicMesh->SetColors({Color(0, 0, 0, 0.5f), Color(0), Color(0)});
    h.Step(1);
    EXPECT_EQ(st.meshUploads, afterFirst + 1);
    // A new texture limit re-sends textures, not meshes.
    uint64_t textures = st.textureUploads;
    QualitySettings::globalTextureMipmapLimit = 2;
    h.Step(1);
    EXPECT_EQ(st.meshUploads, afterFirst + 1);
    EXPECT_GE(st.textureUploads, textures);
    QualitySettings::SetQualityLevel(2);
}

TEST(RenderLogic, RendererMaterialsAreInstancedPerRenderer) {
    testing_support::GameHarness h;
    GameObject* racer = nullptr;
    auto shared = std::make_shared<Material>("Standard");
    shared->name = "Body";
    shared->SetColor(Color(1, 0, 0, 1));
    h.BuildScene("Ghost", [&] {
        racer = GameObject::Create("Racer");
        racer->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Box());
        racer->AddComponent<MeshRenderer>()->SetMaterials({shared, shared});
    });
    auto* r = racer->GetComponent<MeshRenderer>();
    // The racer edits its own copy; the shared material stays.
    r->material()->SetColor(Color(0, 1, 0, 1));
    EXPECT_EQ(shared->color(), Color(1, 0, 0, 1));
    EXPECT_EQ(r->sharedMaterial()->name, "Body (Instance)");
    EXPECT_EQ(r->material(), r->material());

    // A copy of the live racer (a ghost) must not change the racer's materials.
    GameObject* ghost = Instantiate(racer, Vec3::zero, Quat::identity);
    auto* g = ghost->GetComponent<MeshRenderer>();
    auto m = g->material();
    m->SetShader("Transparent/Diffuse");
    Color c = m->color();
    c.a = 0.3f;
    m->SetColor(c);
    EXPECT_EQ(r->material()->shaderName(), "Standard");
    EXPECT_FLOAT_EQ(r->material()->color().a, 1.0f);
    EXPECT_TRUE(m->isTransparent());
    auto all = g->materials();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[1], shared);
    EXPECT_EQ(all[1]->name, "Body (Instance)");

    // Unknown shaders fall back to Standard with one message.
    Material odd("Legacy/Nonexistent");
    EXPECT_EQ(odd.shader(), ShaderKind::Standard);
    EXPECT_TRUE(h.log().Contains("Legacy/Nonexistent"));
    Material mirror("FX/Mirror Reflection");
    EXPECT_TRUE(mirror.HasProperty("_ReflectionTex"));
    EXPECT_FALSE(Material("Standard").HasProperty("_ReflectionTex"));
}

TEST(RenderLogic, ParticlesEmitOnDemandAgeAndStop) {
    testing_support::GameHarness h;
    ParticleSystem* ps = nullptr;
    h.BuildScene("Fx", [&] {
        auto* go = GameObject::Create("Nitro");
        ps = go->AddComponent<ParticleSystem>();
        ps->emission.rateOverTime = 100.0f;
        ps->startLifetime = 0.5f;
        ps->startColor = Color(1, 1, 1, 1);
        ps->endColor = Color(1, 0, 0, 0);
    });
    h.StepSeconds(0.4f);
    EXPECT_NEAR(ps->particleCount(), 40, 3);  // about rate × time while younger than a life
    h.StepSeconds(0.4f);
    EXPECT_NEAR(ps->particleCount(), 50, 3);  // rate × lifetime once steady

    ps->emission.enabled = false;
    h.StepSeconds(0.6f);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Emit(5);
    EXPECT_EQ(ps->particleCount(), 5);
    Particle p = ps->particles()[0];
    p.age = p.lifetime * 0.5f;
    Color mid = ps->ColorAt(p);
    EXPECT_NEAR(mid.g, 0.5f, 1e-4f);
    EXPECT_NEAR(mid.a, 0.5f, 1e-4f);
    // Particles fly along forward (+z) within the cone.
    h.StepSeconds(0.1f);
    for (const auto& q : ps->particles())
        EXPECT_GT(q.velocity.z, 0.0f);
    ps->maxParticles = 8;
    ps->Emit(100);
    EXPECT_EQ(ps->particleCount(), 8);
}

TEST(RenderLogic, CameraScreenPointsAndObliqueNearPlane) {
    testing_support::GameHarness h;
    Camera* cam = nullptr;
    h.BuildScene("Cam", [&] {
        auto* go = GameObject::Create("Cam");
        go->transform()->SetPosition({1, 2, 3});
        go->transform()->SetRotation(Quat::Euler(10, 30, 0));
        cam = go->AddComponent<Camera>();
    });
    // Straight ahead lands in the middle of the 1280 × 720 screen.
    Vector3 ahead = cam->transform()->TransformPoint(Vector3(0, 0, 10));
    Vector3 sp = cam->WorldToScreenPoint(ahead);
    EXPECT_NEAR(sp.x, 640.0f, 0.01f);
    EXPECT_NEAR(sp.y, 360.0f, 0.01f);
    EXPECT_NEAR(sp.z, 10.0f, 1e-3f);
    // Something to the right is right on screen; round trips come back.
    Vector3 right = cam->transform()->TransformPoint(Vector3(2, 1, 10));
    Vector3 rs = cam->WorldToScreenPoint(right);
    EXPECT_GT(rs.x, 640.0f);
    EXPECT_GT(rs.y, 360.0f);
    Vector3 back = cam->ScreenToWorldPoint(rs);
    EXPECT_NEAR(glm::distance(back, right), 0.0f, 1e-3f);
    Ray ray = cam->ScreenPointToRay(rs);
    EXPECT_NEAR(glm::dot(ray.direction, Vec3::Normalize(right - ray.origin)), 1.0f, 1e-4f);

    // An oblique projection clips along its plane: points on the plane land on the near depth.
    Vector4 plane(0, 1, 0, -0.5f);  // camera-space y = 0.5, keeping what lies above
    Matrix4 p = cam->CalculateObliqueMatrix(plane);
    for (Vector3 v : {Vector3(0, 0.5f, -4), Vector3(1, 0.5f, -9)}) {
        Vector4 c = p * Vector4(v, 1);
        EXPECT_NEAR(c.z / c.w, -1.0f, 1e-3f);
    }
    Vector4 above = p * Vector4(0, 1, -5, 1), below = p * Vector4(0, 0, -5, 1);
    EXPECT_GT(above.z / above.w, -1.0f);
    EXPECT_LT(below.z / below.w, -1.0f);

    // Overrides replace and reset.
    cam->SetWorldToCameraMatrix(Matrix4(1.0f));
    EXPECT_EQ(cam->worldToCameraMatrix(), Matrix4(1.0f));
    cam->ResetWorldToCameraMatrix();
    EXPECT_NE(cam->worldToCameraMatrix(), Matrix4(1.0f));
}

TEST(RenderLogic, BuildersFaceOutwardsAndStripFollowsPath) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
    };
    const Case cases[] = {{"box", MeshBuilder::Box(Vector3(2))},
                          {"cylinder", MeshBuilder::Cylinder(1, 2)},
                          {"sphere", MeshBuilder::Sphere(1)},
                          {"capsule", MeshBuilder::Capsule(0.5f, 3)},
                          {"plane", MeshBuilder::Plane(4, 4, 2, 2)}};
    for (const auto& c : cases) {
        const Mesh& m = *c.mesh;
        ASSERT_GT(m.triangleCount(), 0u) << c.name;
        // The winding normal (clockwise fronts) agrees with the stored normals.
        for (size_t i = 0; i + 2 < m.triangles().size(); i += 3) {
            uint32_t a = m.triangles()[i], b = m.triangles()[i + 1], d = m.triangles()[i + 2];
            Vector3 f =
                glm::cross(m.vertices()[b] - m.vertices()[a], m.vertices()[d] - m.vertices()[a]);
            if (glm::length(f) < 1e-6f) continue;
            Vector3 n = m.normals()[a] + m.normals()[b] + m.normals()[d];
            ASSERT_GT(glm::dot(f, n), 0.0f) << c.name << " triangle " << i / 3;
        }
        EXPECT_EQ(m.tangents().size(), m.vertices().size()) << c.name;
    }
    EXPECT_EQ(cases[0].mesh->bounds().size, Vector3(2));
    EXPECT_NEAR(cases[3].mesh->bounds().size.y, 3.0f, 1e-4f);

    auto strip = MeshBuilder::Strip({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}, 4.0f, false, 5.0f, 0.1f);
    ASSERT_EQ(strip->vertexCount(), 6);
    EXPECT_EQ(strip->triangleCount(), 4u);
    // Left edge is on the left of travel (−x when heading +z); v grows by length / uvLength.
    EXPECT_NEAR(strip->vertices()[0].x, -2.0f, 1e-4f);
    EXPECT_NEAR(strip->vertices()[1].x, 2.0f, 1e-4f);
    EXPECT_NEAR(strip->vertices()[0].y, 0.1f, 1e-5f);
    EXPECT_NEAR(strip->uv()[4].y, 4.0f, 1e-4f);
    EXPECT_EQ(MeshBuilder::Strip({{0, 0, 0}}, 1.0f)->triangleCount(), 0u);
    EXPECT_EQ(MeshBuilder::Strip({{0, 0, 0}, {0, 0, 5}, {5, 0, 5}}, 1.0f, true)->triangleCount(),
              6u);
}

TEST(RenderLogic, QualityLevelsAndProceduralTextures) {
    QualitySettings::SetQualityLevel(0);
    EXPECT_EQ(QualitySettings::shadows, ShadowQuality::Disable);
    QualitySettings::SetQualityLevel(7);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    EXPECT_EQ(QualitySettings::shadows, ShadowQuality::All);
    EXPECT_EQ(QualitySettings::names()[1], "Medium");

    testing_support::GameHarness h;
    render_test::TestScene s;
    h.BuildScene("Low", [&] { s = render_test::BuildTestScene(); });
    QualitySettings::SetQualityLevel(0);
    h.Step(1);
    EXPECT_EQ(h.runtime().renderer()->stats().shadowCasters, 0);
    QualitySettings::SetQualityLevel(2);
    h.Step(1);
    EXPECT_GT(h.runtime().renderer()->stats().shadowCasters, 0);

    auto a = ProceduralTextures::Asphalt(64, 3), b = ProceduralTextures::Asphalt(64, 3);
    EXPECT_EQ(a->image()->rgba, b->image()->rgba);
    EXPECT_NE(a->image()->rgba, ProceduralTextures::Asphalt(64, 4)->image()->rgba);
    EXPECT_EQ(ProceduralTextures::Grass(100)->width(), 128);  // rounded to a power of two
    auto kerb = ProceduralTextures::Kerb(64, 1);
    const uint8_t* redPart = kerb->image()->Pixel(32, 10);
    const uint8_t* whitePart = kerb->image()->Pixel(32, 50);
    EXPECT_GT(redPart[0], redPart[1] + 100);
    EXPECT_GT(whitePart[1], 200);
}

}  // namespace

namespace {

// What one camera draws of one object as it moves away: finer levels near, coarser far, and
// nothing past the layer's cull distance or once the object shrinks below a pixel or so.
TEST(RenderLogic, LevelsOfDetailAndCullDistancesFollowTheCamera) {
    testing_support::GameHarness h;
    Camera* cam = nullptr;
    GameObject* thing = nullptr;
    h.BuildScene("Levels", [&] {
        auto* eye = GameObject::Create("Eye");
        cam = eye->AddComponent<Camera>();
        cam->farClipPlane = 5000.0f;
        thing = GameObject::Create("Thing");
        auto* filter = thing->AddComponent<MeshFilter>();
        filter->SetMesh(MeshBuilder::Sphere(1.0f, 24, 16));
        // Given out of order: the filter sorts them.
        filter->SetLods(
            {{120.0f, MeshBuilder::Box(Vector3(2.0f))}, {40.0f, MeshBuilder::Sphere(1.0f, 8, 6)}});
        thing->AddComponent<MeshRenderer>()->SetMaterial(std::make_shared<Material>("Standard"));
    });
    const size_t fine = MeshBuilder::Sphere(1.0f, 24, 16)->triangleCount();
    const size_t middle = MeshBuilder::Sphere(1.0f, 8, 6)->triangleCount();
    const size_t box = MeshBuilder::Box(Vector3(2.0f))->triangleCount();
    struct Case {
        float distance;  ///< from the camera to the thing's centre
        float cull;      ///< the layer's cull distance
        float smallest;  ///< QualitySettings::smallObjectCullPixels
        size_t triangles;
    };
    const Case cases[] = {
        {10, 0, 1.5f, fine}, {39, 0, 1.5f, fine},  {41, 0, 1.5f, middle},   {100, 0, 1.5f, middle},
        {125, 0, 1.5f, box}, {125, 100, 1.5f, 0},  {90, 100, 1.5f, middle}, {1500, 0, 1.5f, box},
        {2500, 0, 1.5f, 0},  {2500, 0, 0.0f, box},
    };
    for (const Case& c : cases) {
        QualitySettings::smallObjectCullPixels = c.smallest;
        cam->layerCullDistances.fill(0.0f);
        cam->layerCullDistances[0] = c.cull;
        thing->transform()->SetPosition(Vector3(0, 0, c.distance + 1.0f));
        h.Step();
        EXPECT_EQ(h.runtime().renderer()->stats().triangles, c.triangles)
            << "at " << c.distance << " m, cull " << c.cull;
    }
    QualitySettings::smallObjectCullPixels = 1.5f;
    cam->layerCullDistances.fill(0.0f);
    // A camera with wider pixels (a small render texture) takes the coarser levels sooner: 256
    // lines 60 degrees high count every metre about 2.6 times.
    cam->targetTexture = std::make_shared<RenderTexture>(256, 256, 16);
    for (auto [distance, triangles] : {std::pair{10.0f, fine}, {20.0f, middle}, {50.0f, box}}) {
        thing->transform()->SetPosition(Vector3(0, 0, distance + 1.0f));
        h.Step();
        EXPECT_EQ(h.runtime().renderer()->stats().triangles, triangles)
            << "at " << distance << " m into the texture";
    }
    cam->targetTexture.reset();
}

}  // namespace
