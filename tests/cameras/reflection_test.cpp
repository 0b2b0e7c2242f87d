// The mirror logic on the headless renderer: it counts every pass without drawing.
#include <gtest/gtest.h>

#include "cameras/reflection.h"
#include "engine/core/core.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "harness/game_harness.h"

namespace {

using namespace engine;
using cameras::Reflection;
using cameras::ReflectionQuality;

struct MirrorScene {
    explicit MirrorScene(int viewers = 1, bool second = false) {
        game.BuildScene("Mirror", [&] {
            for (int i = 0; i < viewers; ++i) {
                auto* go = GameObject::Create("Viewer " + std::to_string(i));
                go->transform()->SetPosition(Vector3(i * 2.0f, 3, -8));
                go->transform()->LookAt(Vector3(0));
                cams.push_back(go->AddComponent<Camera>());
            }
            mirror = Surface("Pond", Vector3(0));
            if (second) other = Surface("Puddle", Vector3(3, 0, 0));
            auto* box = GameObject::Create("Box");
            box->transform()->SetPosition(Vector3(0, 1, 0));
            box->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Box(Vector3(1)));
            box->AddComponent<MeshRenderer>()->SetMaterial(std::make_shared<Material>("Standard"));
        });
    }
    Reflection* Surface(const std::string& name, const Vector3& at) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Plane(4, 4));
        go->AddComponent<MeshRenderer>()->SetMaterial(
            std::make_shared<Material>("FX/Mirror Reflection"));
        return go->AddComponent<Reflection>();
    }
    const RenderStats& stats() { return RenderSystem::Get()->stats(); }
    std::shared_ptr<Texture> Tex(Reflection* r) {
        return r->GetComponent<Renderer>()->sharedMaterials()[0]->GetTexture("_ReflectionTex");
    }

    testing_support::GameHarness game;
    std::vector<Camera*> cams;
    Reflection* mirror = nullptr;
    Reflection* other = nullptr;
};

TEST(ReflectionTest, EachViewerGetsItsOwnMirrorCameraAndTheSurfaceTheSharedTexture) {
    MirrorScene s(2);
    s.game.Step();
    // Two viewers and one mirror pass each.
    EXPECT_EQ(4, s.stats().cameras);
    EXPECT_EQ(2u, s.mirror->m_ReflectionCameras.size());
    ASSERT_TRUE(s.mirror->m_ReflectionTexture);
    EXPECT_EQ(s.mirror->m_ReflectionTexture, s.Tex(s.mirror));
    EXPECT_EQ(256, s.mirror->m_ReflectionTexture->width());
    for (auto& [key, cam] : s.mirror->m_ReflectionCameras) {
        ASSERT_TRUE(cam);
        EXPECT_FALSE(cam->enabled());
        EXPECT_EQ(0, cam->cullingMask & (1 << 4)) << "the Water layer is never reflected";
        EXPECT_EQ(s.mirror->m_ReflectionTexture, cam->targetTexture);
    }
    EXPECT_FALSE(Reflection::s_InsideRendering);
    EXPECT_FALSE(Camera::invertCulling);
    // Further frames reuse the same cameras.
    s.game.Step(3);
    EXPECT_EQ(2u, s.mirror->m_ReflectionCameras.size());
}

TEST(ReflectionTest, AMirrorInsideAnotherMirrorsPassDoesNotReflectAgain) {
    MirrorScene s(1, true);
    // The puddle on a reflected layer, so the pond's mirror camera sees it.
    s.game.Step();
    // The viewer, then one pass per surface; neither surface's pass set off another.
    EXPECT_EQ(3, s.stats().cameras);
}

TEST(ReflectionTest, QualityResizesLayerFourStaysOutAndDisablingReleases) {
    MirrorScene s;
    s.mirror->m_ReflectLayers = 1 << 4 | 1 << 0;
    s.game.Step();
    auto first = s.mirror->m_ReflectionTexture;
    Camera* mirrorCam = s.mirror->m_ReflectionCameras.begin()->second.Get();
    EXPECT_EQ(1, mirrorCam->cullingMask);
    for (auto [q, size] :
         {std::pair{ReflectionQuality::Medium, 512}, std::pair{ReflectionQuality::High, 1024},
          std::pair{ReflectionQuality::Low, 256}}) {
        s.mirror->reflectionQuality = q;
        s.game.Step();
        ASSERT_TRUE(s.mirror->m_ReflectionTexture);
        EXPECT_EQ(size, s.mirror->m_ReflectionTexture->width());
        EXPECT_EQ(size, s.mirror->m_TextureSize);
        EXPECT_EQ(s.mirror->m_ReflectionTexture, s.Tex(s.mirror));
    }
    EXPECT_NE(first, s.mirror->m_ReflectionTexture);

    Ref<GameObject> camObject = mirrorCam->gameObject();
    s.mirror->SetEnabled(false);
    EXPECT_FALSE(s.mirror->m_ReflectionTexture);
    EXPECT_TRUE(s.mirror->m_ReflectionCameras.empty());
    s.game.Step();
    EXPECT_FALSE(camObject) << "the mirror camera's object is destroyed";
    EXPECT_EQ(1, s.stats().cameras);
    s.mirror->SetEnabled(true);
    s.game.Step();
    EXPECT_EQ(2, s.stats().cameras);
    EXPECT_EQ(1u, s.mirror->m_ReflectionCameras.size());
}

TEST(ReflectionTest, ReflectionMatrixMirrorsInThePlaneAndTheClipPlaneFacesUp) {
    Matrix4 r;
    // The plane y = 1.
    Reflection::CalculateReflectionMatrix(r, Vector4(0, 1, 0, -1));
    Vector3 p = Vector3(r * Vector4(2, 3, -1, 1));
    EXPECT_NEAR(2.0f, p.x, 1e-5f);
    EXPECT_NEAR(-1.0f, p.y, 1e-5f);
    EXPECT_NEAR(-1.0f, p.z, 1e-5f);
    // A tilted plane through the origin: a point on it stays, its normal flips.
    const Vector3 n = glm::normalize(Vector3(1, 1, 0));
    Reflection::CalculateReflectionMatrix(r, Vector4(n, 0));
    EXPECT_NEAR(0.0f, glm::length(Vector3(r * Vector4(1, -1, 5, 1)) - Vector3(1, -1, 5)), 1e-5f);
    EXPECT_NEAR(0.0f, glm::length(Vector3(r * Vector4(n, 0)) + n), 1e-5f);

    MirrorScene s;
    Vector4 plane = s.mirror->CameraSpacePlane(s.cams[0], Vector3(0), Vector3(0, 1, 0), 1.0f);
    // The viewer, above the surface, is on the plane's positive side.
    EXPECT_GT(plane.w, 0.0f);
}

}  // namespace

namespace {

// The cheap path: a new picture every other frame for the same viewer, at once for another
// viewer (the shared texture holds the last viewer's picture), and only what is near.
TEST(ReflectionTest, ACheapMirrorRedrawsEveryNthFrameAndReachesItsCullDistance) {
    MirrorScene s(2);
    s.mirror->m_RefreshEveryNthFrame = 2;
    s.mirror->m_CullDistance = 40.0f;
    s.cams[1]->SetEnabled(false);
    std::vector<int> cameras;
    for (int i = 0; i < 4; ++i) {
        s.game.Step();
        cameras.push_back(s.stats().cameras);
    }
    EXPECT_EQ(cameras, (std::vector<int>{2, 1, 2, 1}));
    Camera* mirrorCam = s.mirror->m_ReflectionCameras.begin()->second.Get();
    ASSERT_NE(mirrorCam, nullptr);
    EXPECT_EQ(mirrorCam->layerCullDistances[0], 40.0f);
    EXPECT_EQ(s.mirror->m_ReflectionTexture, s.Tex(s.mirror)) << "skipped frames keep the texture";
    // Two viewers take turns with the texture: each needs its own picture every frame.
    s.cams[1]->SetEnabled(true);
    for (int i = 0; i < 3; ++i) {
        s.game.Step();
        EXPECT_EQ(4, s.stats().cameras);
    }
}

}  // namespace
