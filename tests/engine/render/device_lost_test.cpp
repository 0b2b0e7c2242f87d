// Meshes that let go of their arrays once the GPU holds them, and a lost GPU context: every
// mesh and texture is sent again, the let-go arrays made again exactly as they were.
#include <gtest/gtest.h>

#include <map>

#include "engine/render/render_system.h"
#include "harness/game_harness.h"
#include "render_test_scene.h"

using namespace engine;

namespace {

/// A device that keeps what it was sent, as a GPU would.
class KeepingDevice final : public RenderDevice {
  public:
    std::string Describe() const override { return "keeping"; }
    void UploadMesh(const Mesh& mesh) override {
        meshes[mesh.gpuId()] = {mesh.vertices(), mesh.triangles()};
        ++meshUploads;
    }
    void UploadTexture(const Texture& texture, int) override {
        textures[texture.gpuId()] = texture.image()->rgba;
    }
    struct Sent {
        std::vector<Vector3> vertices;
        std::vector<uint32_t> triangles;
    };
    std::map<uint64_t, Sent> meshes;
    std::map<uint64_t, std::vector<uint8_t>> textures;
    int meshUploads = 0;
};

TEST(DeviceLost, DeferredMeshesLetGoAfterUploadAndAreMadeAgainForANewDevice) {
    testing_support::GameHarness h;
    int makes = 0;
    const std::vector<Vector3> corners = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}};
    auto make = [&] {
        ++makes;
        MeshArrays a;
        a.vertices = corners;
        a.normals.assign(4, Vec3::up);
        a.triangles = {0, 1, 2, 0, 2, 3};
        return a;
    };
    Bounds bounds;
    bounds.SetMinMax(Vector3(-1, 0, -1), Vector3(1, 0, 1));
    std::shared_ptr<Mesh> deferred = Mesh::CreateDeferred(make, bounds, 4, 6);
    std::shared_ptr<Mesh> ordinary = MeshBuilder::Box();
    auto texture = ProceduralTextures::Noise(16);
    h.BuildScene("Lost", [&] {
        render_test::BuildTestScene();
        auto* pad = GameObject::Create("Pad");
        pad->AddComponent<MeshFilter>()->SetMesh(deferred);
        auto material = std::make_shared<Material>("Standard");
        material->SetMainTexture(texture);
        pad->AddComponent<MeshRenderer>()->SetMaterial(material);
        auto* box = GameObject::Create("Solid");
        box->transform()->SetPosition({2, 1, 0});
        box->AddComponent<MeshFilter>()->SetMesh(ordinary);
        box->AddComponent<MeshRenderer>()->SetMaterial(material);
    });
    EXPECT_EQ(makes, 0) << "nothing drew it yet";
    EXPECT_EQ(deferred->vertexCount(), 4);
    EXPECT_EQ(deferred->triangleCount(), 2u);

    auto first = std::make_unique<KeepingDevice>();
    KeepingDevice* gpu = first.get();
    auto renderer = RenderSystem::CreateWithDevice(std::move(first), 320, 240);
    renderer->Render(1.0f);
    ASSERT_TRUE(gpu->meshes.count(deferred->gpuId()));
    EXPECT_EQ(gpu->meshes[deferred->gpuId()].vertices, corners);
    EXPECT_EQ(makes, 1);
    EXPECT_FALSE(deferred->hasArrays()) << "the GPU holds them";
    EXPECT_TRUE(texture->ReleaseImage()) << "a procedural texture can paint itself again";
    EXPECT_TRUE(ordinary->hasArrays()) << "an ordinary mesh cannot make its arrays again";
    EXPECT_EQ(deferred->bounds().size, bounds.size);

    // Drawn again, nothing is sent or made again.
    const int uploads = gpu->meshUploads;
    renderer->Render(1.0f);
    EXPECT_EQ(gpu->meshUploads, uploads);
    EXPECT_EQ(makes, 1);

    // The context goes (and the old device with it): the new device gets every mesh and
    // texture, the same as before.
    ASSERT_TRUE(gpu->textures.count(texture->gpuId()));
    const std::vector<uint8_t> firstPaint = gpu->textures[texture->gpuId()];
    auto second = std::make_unique<KeepingDevice>();
    KeepingDevice* fresh = second.get();
    EXPECT_TRUE(renderer->DeviceLost(std::move(second)));
    renderer->Render(1.0f);
    EXPECT_EQ(makes, 2);
    ASSERT_TRUE(fresh->meshes.count(deferred->gpuId()));
    EXPECT_EQ(fresh->meshes[deferred->gpuId()].vertices, corners);
    EXPECT_EQ(fresh->meshes[deferred->gpuId()].triangles,
              (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_TRUE(fresh->meshes.count(ordinary->gpuId()));
    EXPECT_EQ(fresh->meshes[ordinary->gpuId()].vertices, ordinary->vertices());
    // The procedural texture let go of its picture after the first upload and paints the same
    // pixels again.
    ASSERT_TRUE(fresh->textures.count(texture->gpuId()));
    EXPECT_EQ(fresh->textures[texture->gpuId()], firstPaint);
    EXPECT_EQ(fresh->textures[texture->gpuId()], texture->image()->rgba);

    // A change makes it an ordinary mesh that keeps what it had.
    deferred->SetColors(std::vector<Color>(4, Color(1, 0, 0, 1)));
    EXPECT_FALSE(deferred->isDeferred());
    EXPECT_EQ(deferred->vertices(), corners);
    EXPECT_FALSE(deferred->ReleaseArrays());
}

}  // namespace
