// Many one-colour parts drawn as one mesh: which parts are taken, that the merged shape follows
// each part's pose and activity frame by frame, and that a copy follows its own parts.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/merged_mesh_renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "harness/game_harness.h"

using namespace engine;

namespace {

/// Something a part may carry besides its mesh.
class Marker final : public Component {
    ENGINE_COMPONENT(Marker)
};

GameObject* Part(const std::string& name, Transform* parent, const Vector3& at,
                 std::shared_ptr<Material> material) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(at);
    go->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Box(Vector3(0.2f)));
    go->AddComponent<MeshRenderer>()->SetMaterial(std::move(material));
    return go;
}

std::shared_ptr<Material> Colour(const Color& c, const std::string& shader = "Standard") {
    auto m = std::make_shared<Material>(shader);
    m->SetColor(c);
    return m;
}

/// The merged mesh's corners drawn in colour `c` (all sub-meshes), in the merged object's space.
std::vector<Vector3> CornersOf(const Mesh& m, const Color& c) {
    std::vector<Vector3> out;
    for (uint32_t i : m.triangles())
        if (glm::length(Vector4(m.colors()[i]) - Vector4(c)) < 1e-4f)
            out.push_back(m.vertices()[i]);
    return out;
}

TEST(MergedMeshRenderer, TakesPlainPartsAndFollowsTheirPosesAndActivity) {
    testing_support::GameHarness h;
    const Color red(1, 0, 0, 1), blue(0, 0, 1, 1), lamp(1, 1, 0.5f, 1);
    GameObject *root = nullptr, *arm = nullptr, *lampGroup = nullptr, *glass = nullptr,
               *decal = nullptr, *hooked = nullptr;
    MergedMeshRenderer* merged = nullptr;
    int taken = 0;
    h.BuildScene("Merged", [&] {
        root = GameObject::Create("Bike");
        root->transform()->SetPosition({10, 0, 5});
        Part("Body", root->transform(), {0, 1, 0}, Colour(red));
        arm = Part("Arm", root->transform(), {1, 1, 0}, Colour(blue));
        lampGroup = GameObject::Create("Lamps", root->transform());
        Part("Lamp", lampGroup->transform(), {0, 1, -1}, Colour(lamp, "Unlit"));
        // Left drawing themselves: blended, textured, or carrying something else.
        glass = Part("Glass", root->transform(), {0, 2, 0},
                     Colour(Color(1, 1, 1, 0.5f), "Transparent/Diffuse"));
        auto textured = Colour(red);
        textured->SetMainTexture(std::make_shared<Texture>(std::make_shared<Image>(2, 2)));
        decal = Part("Decal", root->transform(), {0, 0, 1}, textured);
        hooked = Part("Hooked", root->transform(), {0, 0, 2}, Colour(red));
        hooked->AddComponent<Marker>();
        GameObject* looks = GameObject::Create("Looks", root->transform());
        merged = looks->AddComponent<MergedMeshRenderer>();
        taken = merged->TakeParts(root->transform());
        auto* camGo = GameObject::Create("Camera");
        camGo->transform()->SetPosition({10, 1, -6});
        camGo->AddComponent<Camera>();
    });
    EXPECT_EQ(taken, 3);
    EXPECT_FALSE(arm->GetComponent<MeshRenderer>()->enabled());
    for (GameObject* own : {glass, decal, hooked})
        EXPECT_TRUE(own->GetComponent<MeshRenderer>()->enabled()) << own->name;
    // Standard and Unlit: two white materials, the colours in the vertices.
    ASSERT_EQ(merged->sharedMaterials().size(), 2u);
    EXPECT_EQ(merged->sharedMaterials()[0]->shader(), ShaderKind::Standard);
    EXPECT_EQ(merged->sharedMaterials()[1]->shader(), ShaderKind::Unlit);

    h.Step(1);
    const Mesh* mesh = merged->RenderMesh();
    ASSERT_NE(mesh, nullptr);
    const size_t box = MeshBuilder::Box(Vector3(0.2f))->triangles().size();
    ASSERT_EQ(mesh->subMeshCount(), 2);
    EXPECT_EQ(mesh->subMeshes()[0].count, 2 * box);
    EXPECT_EQ(mesh->subMeshes()[1].count, box);
    auto armCorners = CornersOf(*mesh, blue);
    ASSERT_EQ(armCorners.size(), box);
    for (const Vector3& p : armCorners)
        EXPECT_NEAR(p.x, 1.0f, 0.1f + 1e-4f);
    EXPECT_TRUE(merged->isVisible());
    // Drawn: the merged mesh twice (one per shader) and the three parts left on their own.
    EXPECT_EQ(h.runtime().renderer()->stats().drawCalls, 5);

    // A part that turns moves its corners and normals the next frame; the box follows.
    arm->transform()->SetLocalRotation(Quat::Euler(0, 0, 45));
    arm->transform()->SetLocalPosition({1, 3, 0});
    h.Step(1);
    armCorners = CornersOf(*merged->RenderMesh(), blue);
    for (const Vector3& p : armCorners)
        EXPECT_NEAR(p.y, 3.0f, 0.1415f + 1e-4f);
    EXPECT_GT(merged->bounds().max().y, 3.1f);
    int turned = 0;
    for (size_t i = 0; i < mesh->vertices().size(); ++i)
        if (glm::length(Vector4(mesh->colors()[i]) - Vector4(blue)) < 1e-4f &&
            std::abs(std::abs(mesh->normals()[i].x) - 0.7071f) < 1e-3f)
            ++turned;
    EXPECT_EQ(turned, 16);  // the four faces round the turning axis, four corners each

    // An inactive part is left out, and back when shown again.
    lampGroup->SetActive(false);
    h.Step(1);
    EXPECT_EQ(merged->RenderMesh()->subMeshes()[1].count, 0u);
    lampGroup->SetActive(true);
    h.Step(1);
    EXPECT_EQ(merged->RenderMesh()->subMeshes()[1].count, box);

    // A copy draws its own parts: moving the copy's arm leaves the original's where it was.
    GameObject* copy = Instantiate(root);
    auto* copied = copy->GetComponentInChildren<MergedMeshRenderer>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->partCount(), 3);
    copy->transform()->Find("Arm")->SetLocalPosition({1, -4, 0});
    h.Step(1);
    ASSERT_NE(copied->RenderMesh(), merged->RenderMesh());
    for (const Vector3& p : CornersOf(*copied->RenderMesh(), blue))
        EXPECT_NEAR(p.y, -4.0f, 0.1415f + 1e-4f);
    for (const Vector3& p : CornersOf(*merged->RenderMesh(), blue))
        EXPECT_NEAR(p.y, 3.0f, 0.1415f + 1e-4f);
}

}  // namespace
