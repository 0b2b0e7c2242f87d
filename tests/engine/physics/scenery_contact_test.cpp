#include "physics_fixture.h"

// Bodies against scenery meshes and the terrain, whose walks of triangles are skipped while a
// body stays inside a box known to hold none of them.

namespace physics_test {
namespace {

/// `vertices` and `triangles` with a tall triangle far off at z = 100, so that (like a whole
/// track's barriers) the mesh's bounds hold every body near it, and each one pairs with it.
void SetMeshWithPost(MeshCollider* collider, std::vector<Vector3> vertices,
                     std::vector<uint32_t> triangles) {
    auto first = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {{-100, -10, 100}, {100, 10, 100}, {100, -10, 100}});
    triangles.insert(triangles.end(), {first, first + 1, first + 2});
    collider->SetMesh(std::move(vertices), std::move(triangles));
}

/// A floor mesh from -100 to 100 m each way at height `y`.
void SetFloor(MeshCollider* collider, float y) {
    SetMeshWithPost(collider, {{-100, y, -100}, {100, y, -100}, {100, y, 100}, {-100, y, 100}},
                    {0, 2, 1, 0, 3, 2});
}

/// Terrain 200 m square from (-100, 0, -100), rising `rise` metres along +z, with a 10 m peak
/// at its far corner so that its bounds hold every body over it.
GameObject* Land(float rise) {
    GameObject* land = GameObject::Create("Land");
    land->layer = 9;
    land->transform()->SetPosition({-100, 0, -100});
    auto data = std::make_shared<TerrainData>();
    data->size = {200, 20, 200};
    data->SetResolution(21);
    for (int z = 0; z < 21; ++z)
        for (int x = 0; x < 21; ++x)
            data->SetHeight(x, z, rise / 20.0f * z / 20.0f);
    data->SetHeight(20, 20, 0.5f);
    land->AddComponent<Terrain>()->terrainData = data;
    land->AddComponent<TerrainCollider>();
    return land;
}

class SceneryContactTest : public PhysicsTest {
  protected:
    /// A weightless crate flying at a constant velocity until it meets something.
    static GameObject* Flyer(const Vector3& pos, const Vector3& velocity) {
        GameObject* crate = Box("Crate", pos, {1, 1, 1}, 1.0f);
        crate->AddComponent<EventLog>();
        auto* rb = crate->GetComponent<Rigidbody>();
        rb->useGravity = false;
        rb->SetVelocity(velocity);
        return crate;
    }
};

TEST_F(SceneryContactTest, FlyingBodiesMeetMeshesAndTerrainHoweverTheyComeAtThem) {
    enum class Target { Wall, Floor, Land };
    struct Case {
        const char* name;
        Target target;
        Vector3 start, velocity;
        float seconds;
        bool twoParts = false;  ///< a second box on a child object, beside the crate's own
    };
    // Each crate flies through empty boxes for a while first: head-on into a wall, and at a
    // glancing slope onto a floor and onto rising ground, where the boxes reaching ahead of it
    // run along the surface; one crate of two parts, whose compound Bullet's own algorithm takes.
    for (const Case& c : {Case{"wall", Target::Wall, {-6, 1, 0}, {20, 0, 0}, 1.0f},
                          Case{"floor", Target::Floor, {0, 2, -50}, {0, -1, 20}, 2.5f},
                          Case{"land", Target::Land, {0, 3, -80}, {0, -1, 25}, 3.0f},
                          Case{"two parts", Target::Floor, {0, 2, -50}, {0, -1, 20}, 2.5f, true}}) {
        SCOPED_TRACE(c.name);
        GameObject* crate = nullptr;
        Build([&] {
            if (c.target == Target::Land) {
                Land(2.0f);
            } else {
                GameObject* scenery = GameObject::Create("Scenery");
                scenery->layer = 9;
                auto* mesh = scenery->AddComponent<MeshCollider>();
                if (c.target == Target::Wall)
                    SetMeshWithPost(mesh, {{0, -5, -5}, {0, -5, 5}, {0, 5, 5}, {0, 5, -5}},
                                    {0, 1, 2, 0, 2, 3});
                else
                    SetFloor(mesh, 0.0f);
            }
            crate = Flyer(c.start, c.velocity);
            if (c.twoParts) {
                GameObject* part = GameObject::Create("Part", crate->transform());
                part->transform()->SetLocalPosition({1.5f, 0, 0});
                part->AddComponent<BoxCollider>()->size = {1, 1, 1};
            }
        });
        game.StepSeconds(c.seconds);
        EXPECT_GE(crate->GetComponent<EventLog>()->collisions, 1);
        Vector3 p = crate->transform()->position();
        if (c.target == Target::Wall) {
            EXPECT_LT(p.x, 0.0f);
        } else {
            float ground = c.target == Target::Land ? 2.0f * (p.z + 100) / 200 : 0.0f;
            EXPECT_GT(p.y, ground + 0.2f);
        }
    }
}

TEST_F(SceneryContactTest, SceneryMovedOrReplacedBesideAPassingBodyIsMetAtOnce) {
    enum class Change { MoveMesh, ReplaceMesh, MoveLand };
    for (Change change : {Change::MoveMesh, Change::ReplaceMesh, Change::MoveLand}) {
        SCOPED_TRACE(static_cast<int>(change));
        GameObject* scenery = nullptr;
        GameObject* crate = nullptr;
        Build([&] {
            if (change == Change::MoveLand) {
                scenery = Land(0.0f);
            } else {
                scenery = GameObject::Create("Floor");
                scenery->layer = 9;
                SetFloor(scenery->AddComponent<MeshCollider>(), 0.0f);
            }
            // Drifting (and so awake) 1.5 m above the scenery, meeting nothing.
            crate = Flyer({0, 2, 0}, {0.5f, 0, 0});
        });
        game.StepSeconds(0.5f);
        auto* log = crate->GetComponent<EventLog>();
        ASSERT_EQ(log->collisions, 0);
        // The surface now cuts through the crate, 0.3 m above its bottom.
        if (change == Change::MoveMesh) scenery->transform()->SetPosition({0, 1.8f, 0});
        if (change == Change::ReplaceMesh) SetFloor(scenery->GetComponent<MeshCollider>(), 1.8f);
        if (change == Change::MoveLand) scenery->transform()->SetPosition({-100, 1.8f, -100});
        game.StepSeconds(0.05f);
        EXPECT_EQ(log->collisions, 1);
    }
}

}  // namespace
}  // namespace physics_test
