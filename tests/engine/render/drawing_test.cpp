// Drawing tests: a known scene is drawn through OpenGL (desktop core and ES) into a small
// window and regions of the frame are compared. They need a display (scripts/run-tests.sh
// starts Xvfb) and skip without one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness/game_harness.h"
#include "cameras/reflection.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/image_io.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/camera.h"
#include "engine/text/text_mesh.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_builder.h"
#include "engine/render/quality_settings.h"
#include "render_test_scene.h"

using namespace engine;
using render_test::MeanColor;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class DrawingTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display to draw on";
        RuntimeOptions options;
        options.headless = true;
        options.offscreenDrawing = true;
        options.gles = GetParam();
        options.width = kWidth;
        options.height = kHeight;
        harness_ = std::make_unique<testing_support::GameHarness>(1, options);
        if (!harness_->runtime().ok())
            GTEST_SKIP() << "no OpenGL context: " << harness_->runtime().error();
        QualitySettings::SetQualityLevel(2);
        RenderSettings::Reset();
    }
    void TearDown() override { harness_.reset(); }

    Image Frame(const char* name) {
        Image img;
        EXPECT_TRUE(harness_->runtime().renderer()->ReadFrame(img));
        EXPECT_EQ(img.width, kWidth);
        // Set LEANLINE_SHOTS=dir to keep the pictures for a look.
        if (const char* dir = std::getenv("LEANLINE_SHOTS"))
            SavePng(img, std::string(dir) + "/" + name + (GetParam() ? "_gles" : "_gl") + ".png");
        return img;
    }
    /// Screen pixel (rows from the top) of a world point seen by `camera`.
    static Vector2 ScreenOf(const Camera& camera, const Vector3& world) {
        Vector3 s = camera.WorldToScreenPoint(world);
        return Vector2(s.x, kHeight - s.y);
    }

    std::unique_ptr<testing_support::GameHarness> harness_;
};

float Luma(const Vector4& c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

TEST_P(DrawingTest, LitBoxCastsShadowBehindGlassAndParticlesUnderSky) {
    render_test::TestScene s;
    harness_->BuildScene("Drawing", [&] { s = render_test::BuildTestScene(); });
    s.burst->Emit(30);
    harness_->Step(2);
    Image img = Frame("scene");

    // Sky above the horizon: bright and blue-ish.
    Vector4 sky = MeanColor(img, 150, 4, 20, 8);
    EXPECT_GT(sky.b, sky.r) << "sky";
    EXPECT_GT(sky.b, 120.0f);

    // The box is red and its sunlit face brighter than the face in its own shade.
    Vector2 front = ScreenOf(*s.camera, Vector3(0.0f, 1.0f, -1.01f));
    Vector4 box =
        MeanColor(img, static_cast<int>(front.x) - 3, static_cast<int>(front.y) - 3, 6, 6);
    EXPECT_GT(box.r, box.g * 2.0f) << "box front";
    EXPECT_GT(box.r, 60.0f);

    // The sun comes from the upper left behind the camera: the shadow falls to the right of
    // the box, on the ground.
    Vector3 dir = s.sun->transform()->forward();
    Vector3 shadowPoint = Vector3(0.0f, 2.0f, 0.0f) + dir * (2.0f / -dir.y);
    shadowPoint.y = 0.0f;
    Vector3 lit = Vector3(-shadowPoint.x, 0.0f, shadowPoint.z);
    Vector2 sp = ScreenOf(*s.camera, shadowPoint), lp = ScreenOf(*s.camera, lit);
    Vector4 shade = MeanColor(img, int(sp.x) - 2, int(sp.y) - 2, 4, 4);
    Vector4 ground = MeanColor(img, int(lp.x) - 2, int(lp.y) - 2, 4, 4);
    EXPECT_LT(Luma(shade), Luma(ground) * 0.75f) << "shadow vs lit ground";

    // The glass quad is blue blended over what is behind it.
    Vector2 gp = ScreenOf(*s.camera, s.glass->transform()->position());
    Vector4 glass = MeanColor(img, int(gp.x) - 3, int(gp.y) - 3, 6, 6);
    EXPECT_GT(glass.b, glass.r + 20.0f) << "glass is blue";
    EXPECT_LT(glass.b, 240.0f) << "and not opaque";

    // Turned off, the same spot shows the ground only.
    s.glass->SetActive(false);
    harness_->Step(1);
    Image without = Frame("scene_noglass");
    Vector4 behind = MeanColor(without, int(gp.x) - 3, int(gp.y) - 3, 6, 6);
    EXPECT_GT(glass.b - glass.r, behind.b - behind.r + 20.0f);

    // Particles are drawn near their emitter: warm, yellow-orange pixels.
    Vector2 pp = ScreenOf(*s.camera, s.burst->transform()->position());
    Vector4 spark = MeanColor(without, int(pp.x) - 3, int(pp.y) - 3, 6, 6);
    EXPECT_GT(spark.r, spark.b + 40.0f) << "particles";
}

// Each fog mode is built into its own programs: each must still blend by its own curve.
TEST_P(DrawingTest, FogModesBlendTowardsTheFogColourByTheirCurves) {
    render_test::TestScene s;
    harness_->BuildScene("Drawing", [&] { s = render_test::BuildTestScene(); });
    harness_->Step(2);
    const Vector3 front(0.0f, 1.0f, -1.01f);
    const Vector2 at = ScreenOf(*s.camera, front);
    const int x = static_cast<int>(at.x) - 2, y = static_cast<int>(at.y) - 2;
    const Vector4 clear = MeanColor(Frame("fog_off"), x, y, 4, 4);
    const float d = glm::length(front - s.camera->transform()->position());

    // Settings that leave a different share of the box's own colour per mode, so that a mode
    // drawn with another's curve shows.
    struct Case {
        FogMode mode;
        float density, start, end;
        float keep;
    };
    const Case cases[] = {
        {FogMode::Linear, 0.0f, 0.0f, d / 0.75f, 0.25f},
        {FogMode::Exponential, std::log(2.0f) / d, 0.0f, 400.0f, 0.5f},
        {FogMode::ExponentialSquared, std::sqrt(std::log(1.0f / 0.75f)) / d, 0.0f, 400.0f, 0.75f},
    };
    for (const Case& c : cases) {
        RenderSettings::fog = true;
        RenderSettings::fogMode = c.mode;
        RenderSettings::fogColor = Color(0.0f, 0.0f, 1.0f, 1.0f);
        RenderSettings::fogDensity = c.density;
        RenderSettings::fogStartDistance = c.start;
        RenderSettings::fogEndDistance = c.end;
        harness_->Step(1);
        const Vector4 fogged = MeanColor(Frame("fog"), x, y, 4, 4);
        const Vector4 expected =
            clear * c.keep + Vector4(0.0f, 0.0f, 255.0f, 255.0f) * (1 - c.keep);
        EXPECT_NEAR(fogged.r, expected.r, 8.0f) << static_cast<int>(c.mode);
        EXPECT_NEAR(fogged.b, expected.b, 8.0f) << static_cast<int>(c.mode);
    }
}

TEST_P(DrawingTest, CamerasComposeByDepthAndViewport) {
    Camera* main = nullptr;
    Camera* inset = nullptr;
    harness_->BuildScene("Cameras", [&] {
        auto* a = GameObject::Create("Main");
        main = a->AddComponent<Camera>();
        main->clearFlags = CameraClearFlags::SolidColor;
        main->backgroundColor = Color(1, 0, 0, 1);
        main->depth = 5;
        auto* b = GameObject::Create("Inset");
        inset = b->AddComponent<Camera>();
        inset->clearFlags = CameraClearFlags::SolidColor;
        inset->backgroundColor = Color(0, 0, 1, 1);
        inset->rect = Rect{0.5f, 0.5f, 0.5f, 0.5f};
        // Lower depth: drawn first, so the full-screen main camera covers it.
        inset->depth = 0;
    });
    harness_->Step(1);
    Image covered = Frame("cameras_covered");
    EXPECT_GT(MeanColor(covered, 260, 20, 10, 10).r, 200.0f);

    inset->depth = 10;
    harness_->Step(1);
    Image img = Frame("cameras");
    Vector4 topRight = MeanColor(img, 260, 20, 10, 10);
    Vector4 bottomLeft = MeanColor(img, 20, 200, 10, 10);
    EXPECT_GT(topRight.b, 200.0f);
    EXPECT_LT(topRight.r, 30.0f);
    EXPECT_GT(bottomLeft.r, 200.0f);
    EXPECT_LT(bottomLeft.b, 30.0f);
}

/// A 2 m quad 3 m in front of the origin showing `rt`.
void AddScreenShowing(const std::shared_ptr<RenderTexture>& rt) {
    auto* screen = GameObject::Create("Screen");
    screen->transform()->SetPosition({0, 0, 3});
    auto show = std::make_shared<Material>("Unlit");
    show->SetMainTexture(rt);
    screen->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Quad(2, 2));
    screen->AddComponent<MeshRenderer>()->SetMaterial(show);
}

TEST_P(DrawingTest, RenderTextureShowsOnQuad) {
    auto rt = std::make_shared<RenderTexture>(64, 64, 16);
    Camera* eye = nullptr;
    harness_->BuildScene("Monitor", [&] {
        // A camera kept disabled renders a green box into the texture on demand.
        auto* box = GameObject::Create("Green box");
        box->transform()->SetPosition({100, 0, 5});
        auto green = std::make_shared<Material>("Unlit");
        green->SetColor(Color(0, 1, 0, 1));
        box->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Box(Vector3(4)));
        box->AddComponent<MeshRenderer>()->SetMaterial(green);
        auto* camGo = GameObject::Create("Monitor camera");
        camGo->transform()->SetPosition({100, 0, 0});
        eye = camGo->AddComponent<Camera>();
        eye->clearFlags = CameraClearFlags::SolidColor;
        eye->backgroundColor = Color(0, 0, 0, 1);
        eye->targetTexture = rt;
        eye->SetEnabled(false);

        AddScreenShowing(rt);
        auto* viewer = GameObject::Create("Viewer");
        auto* cam = viewer->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color(1, 0, 1, 1);
    });
    harness_->Step(1);
    Image before = Frame("monitor_before");
    // Nothing rendered into the texture yet: the quad shows its cleared (undefined or black)
    // contents, not green.
    EXPECT_LT(MeanColor(before, 155, 115, 10, 10).g, 100.0f);

    eye->Render();
    Image tex;
    ASSERT_TRUE(harness_->runtime().renderer()->ReadRenderTexture(*rt, tex));
    EXPECT_GT(MeanColor(tex, 28, 28, 8, 8).g, 200.0f);
    harness_->Step(1);
    Image img = Frame("monitor");
    Vector4 centre = MeanColor(img, 155, 115, 10, 10);
    EXPECT_GT(centre.g, 200.0f);
    EXPECT_LT(centre.r, 40.0f);
    // Around the quad the viewer's magenta background.
    Vector4 corner = MeanColor(img, 5, 5, 10, 10);
    EXPECT_GT(corner.r, 200.0f);
    EXPECT_GT(corner.b, 200.0f);
}

TEST_P(DrawingTest, RenderTextureDrawnAfterTheScreenShowsItsNewPictureToALaterCamera) {
    // Cameras in depth order: a first screen camera, a camera drawing into the texture, then a
    // second screen camera drawing over the first and showing the texture on a quad. The
    // texture's picture changes each frame; the last camera must see this frame's.
    auto rt = std::make_shared<RenderTexture>(64, 64, 16);
    auto boxColour = std::make_shared<Material>("Unlit");
    harness_->BuildScene("Monitor after the screen", [&] {
        auto* box = GameObject::Create("Box");
        box->transform()->SetPosition({100, 0, 5});
        box->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Box(Vector3(4)));
        box->AddComponent<MeshRenderer>()->SetMaterial(boxColour);
        AddScreenShowing(rt);
        const struct {
            const char* name;
            float depth, x;
            bool toTexture;
        } cameras[] = {{"First viewer", 0, 0, false},
                       {"Monitor camera", 1, 100, true},
                       {"Last viewer", 2, 0, false}};
        for (const auto& c : cameras) {
            auto* go = GameObject::Create(c.name);
            go->transform()->SetPosition({c.x, 0, 0});
            auto* cam = go->AddComponent<Camera>();
            cam->depth = c.depth;
            cam->clearFlags = CameraClearFlags::SolidColor;
            cam->backgroundColor = Color(0, 0, 0, 1);
            if (c.toTexture) cam->targetTexture = rt;
        }
    });
    boxColour->SetColor(Color(0, 1, 0, 1));
    harness_->Step(1);
    EXPECT_GT(MeanColor(Frame("monitor_after_green"), 155, 115, 10, 10).g, 200.0f);
    boxColour->SetColor(Color(1, 0, 0, 1));
    harness_->Step(1);
    Vector4 centre = MeanColor(Frame("monitor_after_red"), 155, 115, 10, 10);
    EXPECT_GT(centre.r, 200.0f);
    EXPECT_LT(centre.g, 40.0f);
}

TEST_P(DrawingTest, TextMeshesAndInterfaceCanvasesReachTheScreen) {
    harness_->BuildScene("Text", [&] {
        auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color(0, 0, 0, 1);
        auto* label = GameObject::Create("Label")->AddComponent<TextMesh>();
        label->transform()->SetPosition(Vector3(0, 0, 4));
        label->SetText("888");
        label->characterSize = 0.25f;
        label->color = Color(1, 1, 1, 1);
        // An interface panel in the top-left corner, over the 3D view.
        ui::Canvas* canvas = ui::build::CanvasObject("Canvas");
        ui::Image* panel = ui::build::Box(canvas->transform(), "Panel", {300, 300}, {0, 1, 0, 1});
        ui::build::Rect(panel->gameObject())->Place({0, 1}, {150, -150}, {300, 300});
    });
    harness_->Step(2);
    Image img = Frame("text");
    // The digits cover part of the middle of the screen; the rest stays black.
    float brightest = 0.0f;
    for (int x = 100; x < 220; x += 4)
        brightest = std::max(brightest, Luma(MeanColor(img, x, 115, 4, 10)));
    EXPECT_GT(brightest, 150.0f) << "the text mesh is drawn";
    EXPECT_LT(Luma(MeanColor(img, 280, 200, 20, 20)), 10.0f);
    Vector4 corner = MeanColor(img, 55, 55, 20, 20);  // 300 reference units are 67 px here
    EXPECT_GT(corner.g, 200.0f) << "the canvas panel is drawn on top";
    EXPECT_LT(corner.r, 40.0f);
}

// A bright box stands on a mirror and a green one is buried under it: the box shows mirrored in
// the surface, and nothing from below the surface leaks into the reflection.
TEST_P(DrawingTest, MirrorShowsWhatIsAboveAndNothingFromBelow) {
    Camera* cam = nullptr;
    harness_->BuildScene("Mirror", [&] {
        auto* camGo = GameObject::Create("Main Camera");
        camGo->transform()->SetPosition({0, 2, -6});
        camGo->transform()->LookAt(Vector3(0, 0, 2));
        cam = camGo->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color(0.1f, 0.1f, 0.5f, 1);
        auto mirrorMat = std::make_shared<Material>("FX/Mirror Reflection");
        mirrorMat->SetColor(Color(0.05f, 0.05f, 0.05f, 1));
        mirrorMat->SetFloat("_ReflectionStrength", 1.0f);
        auto* water = GameObject::Create("Mirror");
        water->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Plane(60, 60));
        water->AddComponent<MeshRenderer>()->SetMaterial(mirrorMat);
        water->AddComponent<cameras::Reflection>()->reflectionQuality =
            cameras::ReflectionQuality::Medium;
        auto unlit = [](const Color& c) {
            auto m = std::make_shared<Material>("Unlit");
            m->SetColor(c);
            return m;
        };
        auto* red = GameObject::Create("Bright");
        red->transform()->SetPosition({0, 1, 2});
        red->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Box(Vector3(1.2f)));
        red->AddComponent<MeshRenderer>()->SetMaterial(unlit(Color(1, 0.1f, 0.1f, 1)));
        auto* green = GameObject::Create("Buried");
        green->transform()->SetPosition({0, -1.2f, 4});
        green->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Box(Vector3(1.6f)));
        green->AddComponent<MeshRenderer>()->SetMaterial(unlit(Color(0.1f, 1, 0.1f, 1)));
    });
    harness_->Step(2);
    Image img = Frame("mirror");
    Vector2 box = ScreenOf(*cam, Vector3(0, 1, 2));
    Vector2 image = ScreenOf(*cam, Vector3(0, -1, 2));
    Vector4 direct = MeanColor(img, int(box.x) - 3, int(box.y) - 3, 6, 6);
    Vector4 mirrored = MeanColor(img, int(image.x) - 3, int(image.y) - 3, 6, 6);
    EXPECT_GT(direct.r, 200.0f);
    EXPECT_GT(mirrored.r, 150.0f) << "the box is mirrored in the surface";
    EXPECT_GT(mirrored.r, mirrored.g * 2.0f);
    // Where the buried box would show if the mirror camera drew what is below the surface.
    Vector2 leak = ScreenOf(*cam, Vector3(0, 1.2f, 4));
    Vector4 there = MeanColor(img, int(leak.x) - 3, int(leak.y) - 3, 6, 6);
    EXPECT_LT(there.g, 100.0f) << "nothing from below the surface leaks in";
    // The pass leaves the culling as it was.
    EXPECT_FALSE(Camera::invertCulling);
}

#if defined(LEANLINE_PHONE)
// The phone build has only the OpenGL ES path.
INSTANTIATE_TEST_SUITE_P(Paths, DrawingTest, ::testing::Values(true),
#else
INSTANTIATE_TEST_SUITE_P(Paths, DrawingTest, ::testing::Values(false, true),
#endif
                         [](const auto& info) { return info.param ? "GLES3" : "GL33"; });

}  // namespace
