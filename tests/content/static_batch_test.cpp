// Still geometry merged for drawing: pieces grouped by cell and material, long meshes cut up,
// and not a triangle lost or doubled on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "content/closed_mesh.h"
#include "content/mesh/mesh_objects.h"
#include "content/mesh/static_batch.h"
#include "engine/core/core.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "harness/game_harness.h"

namespace {

using namespace engine;
using content::MeshData;
using content::StaticBatch;
using content_test::Closed;

std::vector<Vector3> Corners(const Mesh& m) {
    std::vector<Vector3> out;
    for (uint32_t i : m.triangles())
        out.push_back(m.vertices()[i]);
    return out;
}

TEST(StaticBatch, PiecesGroupByCellAndMaterialAndLongMeshesAreCut) {
    testing_support::GameHarness game;
    auto bark = std::make_shared<Material>("Standard");
    auto leaf = std::make_shared<Material>("Standard");
    std::vector<GameObject*> props, road;
    // A ribbon 200 m long along x, shared vertices between its quads.
    MeshData ribbon;
    for (int i = 0; i <= 40; ++i) {
        ribbon.Vertex(Vector3(i * 5.0f, 0, 0), Vec3::up, Vector2(0, i));
        ribbon.Vertex(Vector3(i * 5.0f, 0, 8), Vec3::up, Vector2(1, i));
        if (i > 0) {
            const auto a = static_cast<uint32_t>(2 * i - 2);
            ribbon.Quad(a, a + 1, a + 3, a + 2, Vec3::up);
        }
    }
    game.BuildScene("Batches", [&] {
        StaticBatch batch(60.0f);
        MeshData trunk = content::Shapes::Cylinder(0.3f, 3.0f, 6);
        // Two trees in one cell, one in the next: three groups of bark and leaves.
        for (Vector3 at : {Vector3(5, 0, 5), Vector3(50, 0, 58), Vector3(70, 0, 5)}) {
            batch.Add(trunk, at, Quat::Euler(0, at.x, 0), Vector3(1.0f + at.z / 100.0f), bark, at);
            // The crown hangs over the cell's edge, but stays with its tree.
            batch.Add(content::Shapes::Sphere(2.0f), at + Vector3(0, 4, 4), Quat::identity,
                      Vector3(1), leaf, at);
        }
        props = batch.Build("Props", nullptr);
        StaticBatch cut(60.0f);
        cut.AddSplit(ribbon, bark);
        road = cut.Build("Road", nullptr);
    });

    ASSERT_EQ(props.size(), 4u);
    size_t trunkTriangles = content::Shapes::Cylinder(0.3f, 3.0f, 6).triangleCount();
    size_t barkTriangles = 0;
    for (GameObject* go : props) {
        const auto& mats = go->GetComponent<MeshRenderer>()->sharedMaterials();
        ASSERT_EQ(mats.size(), 1u);
        if (mats[0] == bark)
            barkTriangles += go->GetComponent<MeshFilter>()->mesh()->triangleCount();
    }
    EXPECT_EQ(barkTriangles, 3 * trunkTriangles);

    // The first cell's bark: its two trunks placed and appended, bit for bit, whenever the
    // deferred mesh makes its arrays (first read, and again after letting go of them).
    MeshData expected;
    for (Vector3 at : {Vector3(5, 0, 5), Vector3(50, 0, 58)}) {
        MeshData t = content::Shapes::Cylinder(0.3f, 3.0f, 6);
        t.Transform(at, Quat::Euler(0, at.x, 0), Vector3(1.0f + at.z / 100.0f));
        expected.Append(t);
    }
    const Mesh& first = *props.front()->GetComponent<MeshFilter>()->mesh();
    ASSERT_EQ(props.front()->GetComponent<MeshRenderer>()->sharedMaterials()[0], bark);
    ASSERT_TRUE(first.isDeferred());
    Vector3 lo, hi;
    expected.Bounds(&lo, &hi);
    EXPECT_EQ(first.bounds().min(), Bounds((lo + hi) * 0.5f, hi - lo).min());
    EXPECT_EQ(first.vertexCount(), static_cast<int>(expected.vertexCount()));
    EXPECT_FALSE(first.hasArrays()) << "nothing read them yet";
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(first.vertices(), expected.positions) << "pass " << pass;
        EXPECT_EQ(first.normals(), expected.normals) << "pass " << pass;
        EXPECT_EQ(first.uv(), expected.uvs) << "pass " << pass;
        EXPECT_EQ(first.triangles(), expected.indices) << "pass " << pass;
        EXPECT_TRUE(first.ReleaseArrays());
        EXPECT_FALSE(first.hasArrays());
    }

    // The ribbon: four cells along x, every triangle in the cell of its centre, none lost.
    ASSERT_EQ(road.size(), 4u);
    std::vector<Vector3> before, after;
    for (uint32_t i : ribbon.indices)
        before.push_back(ribbon.positions[i]);
    for (GameObject* go : road) {
        const Mesh& m = *go->GetComponent<MeshFilter>()->mesh();
        const auto corners = Corners(m);
        for (size_t t = 0; t < corners.size(); t += 3) {
            const float cx = (corners[t].x + corners[t + 1].x + corners[t + 2].x) / 3.0f;
            EXPECT_EQ(std::floor(cx / 60.0f), std::floor(corners[0].x / 60.0f + 1e-3f)) << go->name;
        }
        after.insert(after.end(), corners.begin(), corners.end());
    }
    auto less = [](const Vector3& a, const Vector3& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    };
    std::sort(before.begin(), before.end(), less);
    std::sort(after.begin(), after.end(), less);
    EXPECT_EQ(before, after);
}

TEST(StaticBatch, OneColourPiecesShareACellWithTheirColoursInTheVertices) {
    testing_support::GameHarness game;
    const Color barkColour(0.4f, 0.25f, 0.1f, 1), leafColour(0.2f, 0.5f, 0.2f, 1);
    auto bark = content::ColourMaterial(barkColour);
    auto leaf = content::ColourMaterial(leafColour);
    auto lamp = content::ColourMaterial(Color(1, 1, 0.7f, 1), "Unlit");
    auto glass = content::ColourMaterial(Color(1, 1, 1, 0.4f), "Transparent/Diffuse");
    auto painted = content::ColourMaterial(Color(1, 1, 1, 1));
    painted->SetMainTexture(std::make_shared<Texture>(std::make_shared<Image>(2, 2)));
    std::vector<GameObject*> out;
    const MeshData cube = content::Shapes::Box(Vector3(1.0f));
    game.BuildScene("Batches", [&] {
        StaticBatch batch(60.0f);
        batch.MergeColours();
        const Vector3 at(5, 0, 5);
        for (const auto& m : {bark, leaf, bark, lamp, glass, painted})
            batch.Add(cube, Vec3::zero, Quat::identity, Vector3(1.0f), m, at);
        out = batch.Build("Props", nullptr);
    });
    // Bark and leaves together, the lamp in the unlit group; glass and the textured piece alone.
    ASSERT_EQ(out.size(), 4u);
    const Mesh* lit = nullptr;
    for (GameObject* go : out) {
        const auto& mat = go->GetComponent<MeshRenderer>()->sharedMaterials()[0];
        EXPECT_TRUE(mat != bark && mat != leaf && mat != lamp) << go->name;
        if (mat->shader() == ShaderKind::Standard && !mat->mainTexture())
            lit = go->GetComponent<MeshFilter>()->mesh().get();
    }
    ASSERT_NE(lit, nullptr);
    ASSERT_EQ(lit->colors().size(), lit->vertices().size());
    EXPECT_EQ(lit->triangleCount(), 3 * cube.triangleCount());
    const size_t n = cube.vertexCount();
    EXPECT_EQ(lit->colors()[0], barkColour);
    EXPECT_EQ(lit->colors()[n], leafColour);
    EXPECT_EQ(lit->colors()[2 * n], barkColour);
    EXPECT_EQ(lit->colors().back(), barkColour);
}

TEST(StaticBatch, CoarserCopiesStayClosedNearTheSurfaceAndKeepTheirColours) {
    MeshData tyres;
    for (int i = 0; i < 3; ++i) {
        MeshData ring = content::Shapes::Cylinder(0.36f, 0.28f, 10);
        ring.Transform(Vector3(static_cast<float>(i - 1) * 0.72f, 0, 0), Quat::identity);
        tyres.Append(ring);
    }
    MeshData needles = content::Shapes::Frustum(1.8f, 0.4f, 6.0f, 7);
    needles.Transform(Vector3(3.1f, 4.2f, -7.7f), Quat::Euler(0, 30, 0), Vector3(1, 1.2f, 1));
    MeshData pane = content::Shapes::Box(Vector3(1.4f, 1.5f, 0.1f));
    pane.Transform(Vector3(1.2f), Quat::identity);
    const std::pair<const char*, MeshData> shapes[] = {
        {"needles", needles},
        {"pane", pane},
        {"trunk", content::Shapes::Cylinder(0.25f, 3.0f, 6)},
        {"tyres", tyres}};
    for (const auto& [name, shape] : shapes) {
        ASSERT_TRUE(Closed(shape)) << name;
        size_t last = shape.triangleCount();
        for (float grid : {0.3f, 1.0f, 2.5f}) {
            const MeshData coarse = content::ClusterVertices(shape, grid, {});
            SCOPED_TRACE(std::string(name) + " in cubes of " + std::to_string(grid));
            EXPECT_TRUE(coarse.Valid());
            EXPECT_TRUE(Closed(coarse));
            EXPECT_LE(coarse.triangleCount(), last);
            last = coarse.triangleCount();
            // Every point kept is the mean of some in one cube: near one of the originals.
            for (const Vector3& p : coarse.positions) {
                float nearest = 1e9f;
                for (const Vector3& q : shape.positions)
                    nearest = std::min(nearest, glm::length(p - q));
                EXPECT_LE(nearest, grid * std::sqrt(3.0f));
            }
        }
        EXPECT_LT(last, shape.triangleCount()) << name << ": the coarsest copy drops nothing";
    }

    // Two touching boxes of two colours in one cube: each keeps its colour, both share points.
    MeshData pair = content::Shapes::Box(Vector3(0.2f));
    pair.Transform(Vector3(0.3f), Quat::identity);
    MeshData other = pair;
    other.Transform(Vector3(0.2f, 0, 0), Quat::identity);
    std::vector<Color> colours(pair.positions.size(), Color(1, 0, 0, 1));
    colours.resize(2 * pair.positions.size(), Color(0, 0, 1, 1));
    pair.Append(other);
    std::vector<Color> kept;
    const MeshData merged = content::ClusterVertices(pair, 1.0f, colours, &kept);
    ASSERT_EQ(kept.size(), merged.positions.size());
    EXPECT_EQ(std::count(kept.begin(), kept.end(), Color(1, 0, 0, 1)), 6);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), Color(0, 0, 1, 1)), 6);
    EXPECT_TRUE(merged.indices.empty()) << "a cube-sized lump covers nothing";
}

TEST(StaticBatch, FarLevelsMakeWhatTheyPromise) {
    testing_support::GameHarness game;
    auto bark = content::ColourMaterial(Color(0.4f, 0.25f, 0.1f, 1));
    auto leaf = content::ColourMaterial(Color(0.2f, 0.5f, 0.2f, 1));
    std::vector<GameObject*> out;
    game.BuildScene("Batches", [&] {
        StaticBatch batch(80.0f);
        batch.MergeColours();
        for (int i = 0; i < 40; ++i) {
            const Vector3 at(2.0f * static_cast<float>(i % 8), 0, 7.0f * static_cast<float>(i / 8));
            batch.Add(content::Shapes::Cylinder(0.25f, 3.0f, 6), at, Quat::identity, Vector3(1),
                      bark, at);
            MeshData crown = content::Shapes::Sphere(2.2f, 4, 7);
            crown.Transform(Vector3(0, 4.2f, 0), Quat::identity);
            batch.Add(crown, at, Quat::identity, Vector3(1), leaf, at);
        }
        out = batch.Build("Props", nullptr);
    });
    ASSERT_EQ(out.size(), 1u);
    const MeshFilter& filter = *out[0]->GetComponent<MeshFilter>();
    ASSERT_FALSE(filter.lods().empty());
    size_t last = filter.mesh()->triangleCount();
    float from = 0.0f;
    for (const MeshLod& lod : filter.lods()) {
        SCOPED_TRACE("the level from " + std::to_string(lod.distance) + " m");
        EXPECT_GT(lod.distance, from);
        from = lod.distance;
        const Mesh& m = *lod.mesh;
        // Counted at build time, made when first read: the two must agree, colours included.
        const int vertices = m.vertexCount();
        const size_t triangles = m.triangleCount();
        EXPECT_LE(triangles * 8, last * 7) << "a level drops at least an eighth";
        last = triangles;
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(m.vertices().size(), static_cast<size_t>(vertices));
            EXPECT_EQ(m.colors().size(), m.vertices().size());
            EXPECT_EQ(m.triangles().size(), 3 * triangles);
            EXPECT_TRUE(std::all_of(m.triangles().begin(), m.triangles().end(),
                                    [&](uint32_t i) { return i < m.vertices().size(); }));
            EXPECT_TRUE(m.ReleaseArrays());
        }
        EXPECT_TRUE(filter.mesh()->bounds().Contains(m.bounds().min()));
        EXPECT_TRUE(filter.mesh()->bounds().Contains(m.bounds().max()));
    }
}

}  // namespace
