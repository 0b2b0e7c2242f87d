#include "physics_fixture.h"

#include <array>
#include <cmath>

namespace physics_test {
namespace {

TEST_F(PhysicsTest, RaycastSkipsTriggersAndIgnoreRaycastByDefault) {
    GameObject* wall = nullptr;
    GameObject* body = nullptr;
    Build([&] {
        // The zone sits on layer 0, so only its trigger flag can hide it from the default ray. The
        // marker behind it is solid, so only its layer can. Each rule is thus tested apart from
        // the other.
        TriggerBox("NitroZone", {0, 0, 3}, {4, 4, 1}, 0);
        Box("Marker", {0, 0, 5}, {4, 4, 1}, 0.0f, 2);
        body = GameObject::Create("Opponent");
        body->transform()->SetPosition({0, 0, 10});
        body->AddComponent<Rigidbody>()->useGravity = false;
        // The collider is on a child and the body on its parent. A hit therefore names the child
        // as its game object, but the parent as its rigidbody and transform.
        GameObject* hull = GameObject::Create("Hull", body->transform());
        hull->AddComponent<BoxCollider>()->size = {2, 2, 2};
        wall = Box("Wall", {0, 0, 20}, {4, 4, 1}, 0.0f, 9);
    });
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
    EXPECT_EQ(hit.gameObject()->name, "Hull");
    EXPECT_EQ(hit.rigidbody, body->GetComponent<Rigidbody>());
    EXPECT_EQ(hit.transform, body->transform());
    // The hull is centred at z = 10 and is 2 deep, so its near face is at 9 and faces back along
    // the ray.
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

    // With every layer, the "Ignore Raycast" marker is hit, but never the trigger.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, Physics::AllLayers));
    EXPECT_EQ(hit.gameObject()->name, "Marker");
    // Only the track layer: straight to the wall.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, 1 << 9));
    EXPECT_EQ(hit.gameObject(), wall);
    // Too short, or pointing away.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 8.0f));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, 100.0f));

    // Hits must come sorted from near to far: marker at 4.5, hull at 9, wall at 19.5.
    // NearestOutside below depends on this order.
    auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100.0f, Physics::AllLayers);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].gameObject()->name, "Marker");
    EXPECT_EQ(all[1].gameObject()->name, "Hull");
    EXPECT_EQ(all[2].gameObject(), wall);

    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 100.0f));
    EXPECT_EQ(hit.gameObject()->name, "Hull");
    // Overlap queries do report triggers, unlike rays. The sphere reaches z = 3.5, still short of
    // the marker's face at 4.5, so the zone is the only result.
    auto near = Physics::OverlapSphere({0, 0, 3}, 0.5f);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0]->gameObject()->name, "NitroZone");
}

TEST_F(PhysicsTest, RaycastFollowsMovedAndRemovedColliders) {
    GameObject* post = nullptr;
    Build([&] { post = Box("Post", {0, 0, 5}, {1, 1, 1}); });
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10.0f));
    post->transform()->SetPosition({0, 0, 7});
    // The post has no body and was moved through its transform; a frame passes before the ray is
    // expected to find its near face at 7 - 0.5 = 6.5.
    game.Step(1);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10.0f));
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
    // Switching a collider off must show in the very next query, without a frame in between.
    post->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.0f));
}

TEST_F(PhysicsTest, RaysSeeBodiesMovedInTheSameFrameAndCanLookPastTheirOwnVehicle) {
    GameObject* own = nullptr;
    GameObject* rival = nullptr;
    Build([&] {
        own = GameObject::Create("Own");
        own->AddComponent<Rigidbody>()->useGravity = false;
        GameObject* hull = GameObject::Create("Hull", own->transform());
        hull->AddComponent<BoxCollider>()->size = {2, 2, 2};
        // The fairing fills z from 1 to 2, right in front of the hull, and joins the vehicle only
        // by being re-parented. Skipping just the collider around the ray's start would not be
        // enough, since this one would then be hit at 1.
        Box("Fairing", {0, 0, 1.5f}, {1, 1, 1})->transform()->SetParent(own->transform());
        rival = Box("Rival", {0, 0, 10}, {2, 2, 2}, 50.0f);
        rival->GetComponent<Rigidbody>()->useGravity = false;
    });
    game.Step(3);  // past the first physics step
    RaycastHit hit;
    // From inside its own hull: the closest thing that is not part of the vehicle.
    ASSERT_TRUE(Physics::RaycastOutside(own->transform(), {0, 0, 0}, {0, 0, 1}, hit, 30.0f));
    EXPECT_EQ(hit.gameObject(), rival);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    // Starts behind the vehicle, so the hull's rear face at z = -1 comes first.
    ASSERT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit, 30.0f));
    EXPECT_EQ(hit.gameObject()->name, "Hull") << "an ordinary ray still sees it";

    // Moved through the rigid body after this frame's first query: the next ray sees it there.
    rival->GetComponent<Rigidbody>()->SetPosition({0, 0, 20});
    ASSERT_TRUE(Physics::RaycastOutside(own->transform(), {0, 0, 0}, {0, 0, 1}, hit, 30.0f));
    EXPECT_NEAR(hit.distance, 19.0f, 1e-3f);
    rival->GetComponent<Rigidbody>()->SetRotation(Quat::Euler(0, 45, 0));
    ASSERT_TRUE(Physics::RaycastOutside(own->transform(), {0, 0, 0}, {0, 0, 1}, hit, 30.0f));
    // Turned by 45 degrees, the 2 by 2 footprint points a corner at the ray. Half its diagonal is
    // the square root of 2, so the hit comes at about 18.59, which is also why the 15 m ray below
    // finds nothing.
    EXPECT_NEAR(hit.distance, 20.0f - std::sqrt(2.0f), 0.05f) << "its corner turned towards us";
    EXPECT_FALSE(Physics::RaycastOutside(own->transform(), {0, 0, 0}, {0, 0, 1}, hit, 15.0f));
}

TEST_F(PhysicsTest, ABodyMayLieAlongARayOnlyWhereTheRayCouldHitOne) {
    GameObject* own = nullptr;
    GameObject* rival = nullptr;
    Build([&] {
        own = Box("Own", {0, 0, 0}, {2, 2, 2}, 50.0f);
        rival = Box("Rival", {0, 0, 10}, {2, 2, 2}, 50.0f);
        Box("Wall", {10, 0, 0}, {1, 4, 4});
        for (GameObject* go : {own, rival})
            go->GetComponent<Rigidbody>()->useGravity = false;
    });
    game.Step(3);
    struct Ray {
        const char* what;
        Vector3 direction;
        float length;
        bool mayHit;
    };
    const Ray rays[] = {
        {"at the rival", {0, 0, 1}, 30.0f, true},
        {"short of the rival", {0, 0, 1}, 8.0f, false},
        {"away from it", {0, 0, -1}, 30.0f, false},
        {"at the wall only", {1, 0, 0}, 30.0f, false},
        {"past the rival's side", {0.3f, 0, 1}, 30.0f, false},
    };
    RaycastHit hit;
    for (const Ray& r : rays) {
        EXPECT_EQ(Physics::BodyMayLieAlong(own->transform(), {0, 0, 0}, r.direction, r.length),
                  r.mayHit)
            << r.what;
        // Where no body may lie along the ray, the cast itself hits none.
        if (!r.mayHit &&
            Physics::RaycastOutside(own->transform(), {0, 0, 0}, r.direction, hit, r.length)) {
            EXPECT_EQ(hit.rigidbody, nullptr) << r.what;
        }
    }
    // Its own body counts when not looked past, and another's wherever it has been moved to.
    EXPECT_TRUE(Physics::BodyMayLieAlong(nullptr, {0, 0, -5}, {0, 0, 1}, 5.0f));
    rival->GetComponent<Rigidbody>()->SetPosition({3, 0, 10});
    game.Step(1);
    EXPECT_TRUE(Physics::BodyMayLieAlong(own->transform(), {0, 0, 0}, {0.3f, 0, 1}, 30.0f));
    ASSERT_TRUE(Physics::RaycastOutside(own->transform(), {0, 0, 0}, {0.3f, 0, 1}, hit, 30.0f));
    EXPECT_EQ(hit.gameObject(), rival);
}

TEST_F(PhysicsTest, TriangleMeshRoadCarriesABodyAndAnswersRays) {
    GameObject* crate = nullptr;
    Build([&] {
        GameObject* road = GameObject::Create("Road");
        road->layer = 9;
        // A 20 m square ramp rising 2 m along +z.
        road->AddComponent<MeshCollider>()->SetMesh(
            {{-10, 0, -10}, {10, 0, -10}, {10, 2, 10}, {-10, 2, 10}}, {0, 2, 1, 0, 3, 2});
        crate = Box("Crate", {5, 3, 0}, {1, 1, 1}, 1.0f);
    });
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    // The middle of the ramp is halfway up its 2 m rise. A slope of 2 in 20 tilts the normal only
    // slightly, to about (0, 0.995, -0.1), leaning back towards the low end.
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
    EXPECT_GT(hit.normal.y, 0.99f);
    EXPECT_LT(hit.normal.z, 0.0f);
    game.StepSeconds(1.0f);
    // Resting at z = 0 would put the centre near 1.5; the lower bound leaves the crate room to
    // slide down the slope.
    EXPECT_GT(crate->transform()->position().y, 1.3f);  // on the ramp, not through it
}

TEST_F(PhysicsTest, TerrainHeightsCollideAndLayerWeightsAreReadByPosition) {
    GameObject* terrainObject = nullptr;
    GameObject* crate = nullptr;
    Build([&] {
        terrainObject = GameObject::Create("Terrain");
        terrainObject->layer = 9;
        // The terrain extends from its corner along +x and +z, so this offset centres the 100 m
        // square on the origin.
        terrainObject->transform()->SetPosition({-50, 0, -50});
        auto data = std::make_shared<TerrainData>();
        data->size = {100, 20, 100};
        // Eleven samples a side make ten cells of 10 m each.
        data->SetResolution(11);
        for (int z = 0; z < 11; ++z)
            for (int x = 0; x < 11; ++x)
                data->SetHeight(x, z, x / 10.0f * 0.5f);  // 0 m at the west edge, 10 m east
        data->splatPrototypes = {{"Grass"}, {"Sand"}};
        data->SetAlphamapResolution(4, 4);
        // Only the easternmost of four columns is painted, which is x from 25 to 50 in the world.
        // The cells left unwritten are expected below to read as full weight on layer 0.
        for (int y = 0; y < 4; ++y) {
            data->SetAlphamap(3, y, 0, 0.2f);
            data->SetAlphamap(3, y, 1, 0.8f);
        }
        terrainObject->AddComponent<Terrain>()->terrainData = data;
        // The collider is handed no height data here; the ray below must still meet the surface of
        // the Terrain on the same object.
        terrainObject->AddComponent<TerrainCollider>();
        crate = Box("Crate", {25, 15, 20}, {1, 1, 1}, 1.0f);
    });
    auto* terrain = Terrain::activeTerrain();
    ASSERT_EQ(terrain, terrainObject->GetComponent<Terrain>());
    // Heights are fractions of the 20 m vertical size. World x = 0 falls on sample 5, so 0.25 * 20
    // = 5 m; x = 25 lies between samples 7 and 8 and must be interpolated to 7.5 m.
    EXPECT_NEAR(terrain->SampleHeight({0, 0, 0}), 5.0f, 1e-3f);
    EXPECT_NEAR(terrain->SampleHeight({25, 0, 0}), 7.5f, 1e-3f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({25, 50, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 7.5f, 0.01f);
    EXPECT_EQ(hit.collider, terrainObject->GetComponent<TerrainCollider>());

    // West three quarters grass, the east strip mostly sand; off the map reads the edge.
    struct Case {
        Vector3 pos;
        float grass, sand;
        int dominant;
    };
    // The positions 500 m out lie far beyond the map and must be clamped to its border cells
    // instead of reading outside the weights.
    for (Case c : {Case{{-40, 0, 0}, 1.0f, 0.0f, 0}, Case{{40, 0, 10}, 0.2f, 0.8f, 1},
                   Case{{500, 0, -500}, 0.2f, 0.8f, 1}, Case{{-500, 0, 0}, 1.0f, 0.0f, 0}}) {
        std::vector<float> mix = terrain->GetTextureMix(c.pos);
        ASSERT_EQ(mix.size(), 2u);
        EXPECT_FLOAT_EQ(mix[0], c.grass) << c.pos.x;
        EXPECT_FLOAT_EQ(mix[1], c.sand) << c.pos.x;
        EXPECT_EQ(terrain->GetDominantLayer(c.pos), c.dominant) << c.pos.x;
    }
    game.StepSeconds(2.0f);
    // The ground under the crate is at 7.5 m, so a crate at rest has its centre near 8; the upper
    // bound shows that it has come down from 15.
    EXPECT_GT(crate->transform()->position().y, 7.5f);
    EXPECT_LT(crate->transform()->position().y, 9.0f);
}

// A body flung far outside the world (a damaged recording once put one at x = -1.3e32) casts its
// short rays from there: they meet nothing, and walk no cells counted from such coordinates.
TEST_F(PhysicsTest, ShortRaysFromFarOutsideTheWorldMeetNothing) {
    Build([&] {
        GameObject* road = GameObject::Create("Road");
        road->layer = 9;
        road->AddComponent<MeshCollider>()->SetMesh(
            {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 2, 1, 0, 3, 2});
    });
    RaycastHit hit;
    for (const Vector3 from :
         {Vector3(-1.3e32f, 1, 0), Vector3(0, 1, 3e38f), Vector3(3e9f, 1, 3e9f),
          Vector3(-3e38f, 1, -3e38f), Vector3(25, 1, 0)}) {
        EXPECT_FALSE(Physics::Raycast(from, {0, -1, 0}, hit, 2.0f)) << from.x << " " << from.z;
        EXPECT_FALSE(Physics::Raycast(from, Vec3::Normalize({1, -1, 1}), hit, 30.0f))
            << from.x << " " << from.z;
    }
    // A ray from outside the grid into it still finds the road.
    EXPECT_TRUE(Physics::Raycast({12, 1, 0}, Vec3::Normalize(Vector3(-1, -0.3f, 0)), hit, 30.0f));
}

TEST_F(PhysicsTest, MaterialInstancesAreNamedAfterTheSharedMaterial) {
    GameObject* road = nullptr;
    Build([&] { road = Box("Road", {0, 0, 0}, {10, 1, 10}); });
    auto* col = road->GetComponent<BoxCollider>();
    // With no shared material there is nothing to copy, so the getter returns null and does not
    // invent a material.
    EXPECT_EQ(col->material(), nullptr);
    auto asphalt = PhysicMaterial::Create("Asphalt");
    col->sharedMaterial = asphalt;
    // The first read makes the collider's own copy; later reads return that same object, and the
    // shared asset keeps its name.
    auto instance = col->material();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->name, "Asphalt (Instance)");
    EXPECT_EQ(col->material(), instance);  // one instance per collider
    EXPECT_EQ(asphalt->name, "Asphalt");
    // A cloned object must end up with an instance of its own, and the suffix must appear once,
    // not be added again to an already suffixed name.
    GameObject* copy = Instantiate(road, {20, 0, 0}, Quat::identity);
    auto copied = copy->GetComponent<BoxCollider>()->material();
    EXPECT_EQ(copied->name, "Asphalt (Instance)");
    EXPECT_NE(copied, instance);
}

/// The nearest hit not on `own` as the per-mesh walk of RaycastAll finds it.
bool NearestOutside(const Transform* own, const Vector3& from, const Vector3& dir, float length,
                    int mask, RaycastHit& out) {
    // RaycastAll sorts by distance, so the first hit that passes is the nearest. Roots are
    // compared, so own has to be the top of its hierarchy; out stays untouched when nothing is
    // found.
    for (const RaycastHit& h : Physics::RaycastAll(from, dir, length, mask))
        if (h.collider && h.collider->transform()->root() != own) {
            out = h;
            return true;
        }
    return false;
}

TEST_F(PhysicsTest, LookingPastOneselfFindsExactlyTheHitsOfEveryMeshOnItsOwn) {
    GameObject* own = nullptr;
    GameObject* barrier = nullptr;
    GameObject* kerb = nullptr;
    Build([&] {
        // A bumpy road, a zig-zag barrier along it and a kerb, all at the origin (gathered into
        // one tree for rays), a ramp placed off the origin (walked on its own), a rival body.
        std::vector<Vector3> road;
        std::vector<uint32_t> roadTris;
        // Makes 41 rows of 5 points, 3 m apart across and 2 m along, with a sine wave for height.
        for (int z = 0; z <= 40; ++z)
            for (int x = 0; x <= 4; ++x)
                road.push_back({-6.0f + 3.0f * x, 0.3f * std::sin(0.7f * z + x), 2.0f * z - 40});
        for (uint32_t z = 0; z < 40; ++z)
            for (uint32_t x = 0; x < 4; ++x) {
                // Corners a and b lie on this row, c and d on the next one. For z = 1, x = 2 they
                // are 7, 8, 12 and 13. Both triangles are wound the same way, so the whole road
                // faces up.
                uint32_t a = z * 5 + x, b = a + 1, c = a + 5, d = c + 1;
                roadTris.insert(roadTris.end(), {a, c, b, b, c, d});
            }
        GameObject* roadObject = GameObject::Create("Road");
        roadObject->layer = 9;
        roadObject->AddComponent<MeshCollider>()->SetMesh(road, roadTris);
        std::vector<Vector3> wall;
        std::vector<uint32_t> wallTris;
        for (int z = 0; z <= 20; ++z) {
            // Every other post stands 0.6 m further out, so neighbouring panels face different
            // ways and their normals tell them apart.
            const float x = 5.0f + ((z % 2) ? 0.6f : 0.0f);
            wall.push_back({x, -1, 4.0f * z - 40});
            wall.push_back({x, 2, 4.0f * z - 40});
        }
        for (uint32_t z = 0; z < 20; ++z) {
            // Each post adds a bottom and a top point, so a and a + 1 are this post and a + 2 and
            // a + 3 the next.
            uint32_t a = 2 * z;
            wallTris.insert(wallTris.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
        }
        barrier = GameObject::Create("Barrier");
        // A layer of its own lets the second ray mask below leave out the barrier alone.
        barrier->layer = 10;
        barrier->AddComponent<MeshCollider>()->SetMesh(wall, wallTris);
        kerb = GameObject::Create("Kerb");
        kerb->layer = 9;
        kerb->AddComponent<MeshCollider>()->SetMesh(
            {{-5, 0.2f, -10}, {-4, 0.4f, -10}, {-4, 0.4f, 10}, {-5, 0.2f, 10}}, {0, 2, 1, 0, 3, 2});
        GameObject* ramp = GameObject::Create("Ramp");
        ramp->layer = 9;
        ramp->transform()->SetPosition({0, 0.5f, 15});
        ramp->AddComponent<MeshCollider>()->SetMesh(
            {{-3, 0, -2}, {3, 0, -2}, {3, 1.5f, 2}, {-3, 1.5f, 2}}, {0, 2, 1, 0, 3, 2});
        own = GameObject::Create("Own");
        own->transform()->SetPosition({0, 1, -20});
        // Kinematic bodies do not fall, so the vehicle and the rival stay in place through the
        // frames stepped between comparisons.
        own->AddComponent<Rigidbody>()->isKinematic = true;
        GameObject* hull = GameObject::Create("Hull", own->transform());
        hull->AddComponent<BoxCollider>()->size = {1, 1, 2};
        Box("Rival", {1, 1, 0}, {1, 1, 2}, 50.0f)->GetComponent<Rigidbody>()->isKinematic = true;
    });
    game.Step(3);

    // A fan of rays from inside the own hull: every direction, level and tilted, two masks.
    // Short rays (a sensor's) and long ones (walked differently). The whole fan is also cast
    // in one batch on the worker threads, looking past the own vehicle and as ordinary rays,
    // and must answer alike.
    auto compare = [&](const char* when) {
        std::vector<Physics::OutsideRay> fan;
        std::vector<PhysicsSystem::RayQuery> plainFan;
        for (int mask : {Physics::DefaultRaycastLayers, Physics::DefaultRaycastLayers & ~(1 << 10)})
            for (int i = 0; i < 360; ++i) {
                // Steps of 7.3 degrees go round several times without repeating a heading in 360
                // rays. Pitch runs from -4 to 15.2 degrees.
                const float yaw = 7.3f * i, pitch = -4.0f + 0.2f * static_cast<float>(i % 97);
                const Vector3 dir = Quat::Euler(pitch, yaw, 0) * Vec3::forward;
                // Starts rise from 0 to 0.4 m above the centre, which stays inside the hull's half
                // height of 0.5.
                const Vector3 from = own->transform()->position() + Vector3(0, 0.1f * (i % 5), 0);
                // Every third ray is 60 m long; the others range from 4 to 23.9 m.
                const float length =
                    (i % 3 == 0) ? 60.0f : 4.0f + 0.1f * static_cast<float>(i % 200);
                fan.push_back({own->transform(), from, dir, length, mask});
                plainFan.push_back({from, dir, length, mask, nullptr, nullptr});
            }
        std::vector<Physics::RayAnswer> batched, plainBatched;
        // Answers are matched to rays by index, so a batch must keep the order of its input
        // however the work is shared out.
        Physics::RaycastOutsideMany(fan, batched);
        PhysicsSystem::Current()->RaycastMany(plainFan, plainBatched);
        int hits = 0;
        for (size_t i = 0; i < fan.size(); ++i) {
            const auto& [root, from, dir, length, mask] = fan[i];
            RaycastHit a, b;
            const bool got = Physics::RaycastOutside(root, from, dir, a, length, mask);
            // Found or not must agree before the hits are compared, since a hit means nothing
            // after a miss. A failed ASSERT returns from this lambda only, so the later
            // comparisons still run.
            ASSERT_EQ(got, NearestOutside(root, from, dir, length, mask, b))
                << when << " ray " << i;
            ASSERT_EQ(got, batched[i].found) << when << " batched ray " << i;
            // An ordinary ray (a wheel's) sees the same as the nearest of all hits.
            const std::vector<RaycastHit> all = Physics::RaycastAll(from, dir, length, mask);
            RaycastHit c;
            ASSERT_EQ(!all.empty(), Physics::Raycast(from, dir, c, length, mask)) << when << i;
            ASSERT_EQ(!all.empty(), plainBatched[i].found) << when << " batched ray " << i;
            if (got) {
                ++hits;
                for (const RaycastHit* other : {&b, &batched[i].hit}) {
                    // Exact equality is intended, with no tolerance: each way of asking has to
                    // arrive at the same bits.
                    EXPECT_EQ(a.collider, other->collider) << when << " ray " << i;
                    EXPECT_EQ(a.distance, other->distance) << when << " ray " << i;
                    EXPECT_EQ(a.normal, other->normal) << when << " ray " << i;
                }
            }
            if (all.empty()) continue;
            EXPECT_EQ(all.front().collider, c.collider) << when << " ray " << i;
            EXPECT_EQ(all.front().distance, c.distance) << when << " ray " << i;
            EXPECT_EQ(c.collider, plainBatched[i].hit.collider) << when << " ray " << i;
            EXPECT_EQ(c.point, plainBatched[i].hit.point) << when << " ray " << i;
        }
        // Of the 720 rays more than 250 must hit something, or the comparison could pass on misses
        // alone.
        EXPECT_GT(hits, 250) << when;
    };
    compare("at first");
    // Scenery that moves or switches off is seen where and as it is now.
    barrier->transform()->SetPosition({-2, 0, 0});
    game.Step(2);
    compare("after the barrier moved");
    kerb->GetComponent<MeshCollider>()->SetEnabled(false);
    game.Step(2);
    compare("after the kerb was switched off");
    RaycastHit hit;
    // At x = -4.5 the kerb was 0.3 high, so it would be hit after 0.7 m. The ray ends at y = 0.15,
    // above the road surface there, so any hit would have to come from the disabled kerb.
    EXPECT_FALSE(Physics::RaycastOutside(own->transform(), {-4.5f, 1, -5}, Vec3::down, hit, 0.85f))
        << "the switched-off kerb";
}

// Rays cast while the frame goes on answer from the world as it was when they started, even
// when game code moves scenery, changes a layer or re-parents a body before it looks.
TEST_F(PhysicsTest, RaysCastWhileTheFrameGoesOnAnswerFromTheWorldTheyStartedIn) {
    GameObject* wall = nullptr;
    GameObject* rival = nullptr;
    GameObject* own = nullptr;
    GameObject* holder = nullptr;
    Build([&] {
        wall = Box("Wall", {0, 0, 12}, {30, 4, 1}, 0.0f, 9);
        rival = Box("Rival", {2, 0, 6}, {1, 1, 2}, 50.0f);
        rival->GetComponent<Rigidbody>()->isKinematic = true;
        own = GameObject::Create("Own");
        own->AddComponent<Rigidbody>()->isKinematic = true;
        GameObject::Create("Hull", own->transform())->AddComponent<BoxCollider>()->size = {1, 1, 2};
        holder = GameObject::Create("Holder");
        holder->transform()->SetPosition({40, 0, 0});
    });
    game.Step(2);
    std::vector<Physics::OutsideRay> fan;
    for (int i = 0; i < 300; ++i) {
        const Vector3 dir = Quat::Euler(0.0f, -60.0f + 0.4f * i, 0.0f) * Vec3::forward;
        fan.push_back({own->transform(),
                       {0.0f, 0.1f * (i % 4), 0.0f},
                       dir,
                       8.0f + (i % 7) * 2.0f,
                       Physics::DefaultRaycastLayers});
    }
    std::vector<Physics::RayAnswer> before, started;
    Physics::RaycastOutsideMany(fan, before);
    for (int change = 0; change < 3; ++change) {
        Physics::StartRaycastOutsideMany(fan, started);
        Physics::AwaitOutsideAnswers(0, 5);
        if (change == 0) {  // scenery moved, and the world brought up to date at once
            wall->transform()->SetPosition({0, 0, 9});
            PhysicsSystem::Current()->Sync();
        } else if (change == 1) {
            rival->layer = 2;  // "Ignore Raycast"
        } else {
            rival->transform()->SetParent(holder->transform());
        }
        Physics::AwaitOutsideAnswers(5, fan.size() - 5);
        int hits = 0;
        for (size_t i = 0; i < fan.size(); ++i) {
            ASSERT_EQ(before[i].found, started[i].found) << "change " << change << ", ray " << i;
            if (!before[i].found) continue;
            ++hits;
            EXPECT_EQ(before[i].hit.collider, started[i].hit.collider) << change << ", ray " << i;
            EXPECT_EQ(before[i].hit.distance, started[i].hit.distance) << change << ", ray " << i;
        }
        EXPECT_GT(hits, 100) << "change " << change;
        // What the rays would see now is not what they answered: the change mattered.
        if (change < 2) {
            std::vector<Physics::RayAnswer> now;
            Physics::RaycastOutsideMany(fan, now);
            int differ = 0;
            for (size_t i = 0; i < fan.size(); ++i)
                differ += now[i].found != before[i].found ||
                          (now[i].found && now[i].hit.distance != before[i].hit.distance);
            EXPECT_GT(differ, 10) << "change " << change;
        }
        // Put back for the next round.
        if (change == 0) wall->transform()->SetPosition({0, 0, 12});
        if (change == 1) rival->layer = 0;
        game.Step(1);
        Physics::RaycastOutsideMany(fan, before);
    }
}

TEST_F(PhysicsTest, RaysSkimmingMeshesFarFromTheOriginHitWhatEachMeshsOwnTreeHits) {
    // A wavy, sloping road kilometres from the origin (where floats are coarse), with a strip
    // of long, thin triangles lying just above it; rays skim both at a hair's height and at
    // grazing angles, which is where a ray passes closest to a triangle's plane without
    // meeting it. Each answer must be the nearest of every hit the meshes' own trees give.
    const Vector3 at(2500.0f, 40.0f, -2500.0f);
    Transform* own = nullptr;
    Build([&] {
        std::vector<Vector3> road;
        std::vector<uint32_t> tris;
        for (int z = 0; z <= 30; ++z)
            for (int x = 0; x <= 30; ++x)
                road.push_back(
                    at + Vector3(1.5f * x, 0.05f * x + 0.4f * std::sin(0.3f * z + x), 1.5f * z));
        for (uint32_t z = 0; z < 30; ++z)
            for (uint32_t x = 0; x < 30; ++x) {
                const uint32_t a = z * 31 + x, b = a + 1, c = a + 31, d = c + 1;
                tris.insert(tris.end(), {a, c, b, b, c, d});
            }
        GameObject* roadObject = GameObject::Create("Road");
        roadObject->AddComponent<MeshCollider>()->SetMesh(road, tris);
        std::vector<Vector3> strip;
        std::vector<uint32_t> stripTris;
        for (uint32_t i = 0; i < 12; ++i) {
            const Vector3 base =
                at + Vector3(3.0f * i + 1.0f, 0.05f * (3.0f * i + 1.0f) + 0.6f, 2.0f + 3.3f * i);
            strip.insert(strip.end(), {base, base + Vector3(0.02f, 0.001f, 20.0f),
                                       base + Vector3(0.05f * (i % 4), 0.01f, 10.0f)});
            stripTris.insert(stripTris.end(), {3 * i, 3 * i + 1, 3 * i + 2});
        }
        GameObject::Create("Strip")->AddComponent<MeshCollider>()->SetMesh(strip, stripTris);
        own = GameObject::Create("Own")->transform();
    });
    game.Step(2);

    int hits = 0, misses = 0;
    for (int i = 0; i < 2400; ++i) {
        const float x = 2.0f + 0.37f * static_cast<float>((i * 29) % 110);
        const float z = 2.0f + 0.41f * static_cast<float>((i * 43) % 100);
        // On the plane of the slope at this point, a little above or below it.
        const float lift = std::array{-0.002f, 0.0f, 0.0005f, 0.002f, 0.01f, 0.05f, 0.7f}[i % 7];
        const Vector3 from =
            at + Vector3(x, 0.05f * x + 0.4f * std::sin(0.2f * z + x / 1.5f) + 0.45f + lift, z);
        const float yaw = 0.83f * static_cast<float>(i);
        const float pitch = std::array{-0.4f, -0.02f, 0.0f, 0.003f, 0.05f, 2.0f}[i % 6];
        const Vector3 dir = Quat::Euler(pitch, yaw, 0) * Vec3::forward;
        const float length = 3.0f + static_cast<float>(i % 36);
        const std::vector<RaycastHit> all = Physics::RaycastAll(from, dir, length);
        RaycastHit hit, outside;
        ASSERT_EQ(!all.empty(), Physics::Raycast(from, dir, hit, length)) << "ray " << i;
        ASSERT_EQ(!all.empty(), Physics::RaycastOutside(own, from, dir, outside, length))
            << "ray " << i;
        if (all.empty()) {
            ++misses;
            continue;
        }
        ++hits;
        for (const RaycastHit* h : {&hit, &outside}) {
            EXPECT_EQ(all.front().collider, h->collider) << "ray " << i;
            EXPECT_EQ(all.front().distance, h->distance) << "ray " << i;
            EXPECT_EQ(all.front().point, h->point) << "ray " << i;
            // (Two triangles met at one distance, on an edge, leave the normal to the walk.)
            if (all.size() == 1 || all[1].distance != all[0].distance) {
                EXPECT_EQ(all.front().normal, h->normal) << "ray " << i;
            }
        }
    }
    EXPECT_GT(hits, 400);
    EXPECT_GT(misses, 400);
}

TEST_F(PhysicsTest, ShortRaysOverGroundHitWhatTheSameLineFromAfarHits) {
    // A plain with a ridge running east-west, a mound and gentle waves; wider than deep, so
    // a swapped axis would show. Short rays may pass by ground they stay clear of; a ray from
    // far back along the same line never does, and must agree.
    Build([&] {
        GameObject* land = GameObject::Create("Terrain");
        land->layer = 9;
        land->transform()->SetPosition({-100, -3, -60});
        auto data = std::make_shared<TerrainData>();
        data->size = {200, 10, 120};
        // Sixty-four cells a side over 200 by 120 m make each cell 3.125 m wide and 1.875 m deep.
        data->SetResolution(65);
        for (int z = 0; z < 65; ++z)
            for (int x = 0; x < 65; ++x) {
                // Values are fractions of 10 m: waves of 0.2 m, a ridge 2 m high along row 40 and
                // a 3 m mound of three by three samples. The base of 0.1 puts the plain at about y
                // = -2.
                float h = 0.02f * std::sin(0.9f * x + 0.4f * z);
                if (z == 40) h += 0.2f;
                if (std::abs(x - 44) <= 1 && std::abs(z - 12) <= 1) h += 0.3f;
                data->SetHeight(x, z, 0.1f + h);
            }
        land->AddComponent<Terrain>()->terrainData = data;
        land->AddComponent<TerrainCollider>();
    });
    game.Step(2);
    int hits = 0, misses = 0;
    for (int i = 0; i < 3000; ++i) {
        // Multiplying by 37 and 53 before the remainder scatters the starts over the land without
        // random numbers, so a failing ray number can be repeated. The slow drift in z carries
        // some late starts past the terrain's edge.
        const float x = -95.0f + static_cast<float>((i * 37) % 190);
        const float z = -55.0f + static_cast<float>((i * 53) % 110) + 0.01f * i;
        const float yaw = 0.61f * static_cast<float>(i), pitch = -3.0f + 0.5f * (i % 13);
        const Vector3 dir = Quat::Euler(pitch, yaw, 0) * Vec3::forward;
        // Start heights run from -2 to 0.9, from about ground level to well above the plain, with
        // lengths of 2 to 18 m.
        const Vector3 from(x, -2.0f + 0.1f * static_cast<float>(i % 30), z);
        const float length = 2.0f + static_cast<float>(i % 17);
        RaycastHit near;
        // A null root means there is no vehicle to look past, so the terrain remains eligible.
        const bool got = Physics::RaycastOutside(nullptr, from, dir, near, length);
        // The same line from 100 m back: its first hit past `from`.
        bool far = false;
        float farDistance = 0.0f;
        for (const RaycastHit& h : Physics::RaycastAll(from - dir * 100.0f, dir, 100.0f + length))
            if (h.distance >= 100.0f) {
                far = true;
                farDistance = h.distance - 100.0f;
                break;
            }
        // Rounding can put a hit within a centimetre of either end on the other side of it, so
        // such rays prove nothing and are skipped.
        if (far && (farDistance < 0.01f || farDistance > length - 0.01f)) continue;  // at an end
        ASSERT_EQ(far, got) << "ray " << i;
        if (got) {
            EXPECT_NEAR(near.distance, farDistance, 0.01f) << "ray " << i;
            ++hits;
        } else {
            ++misses;
        }
    }
    // Both outcomes have to be common, or agreement would say little about either.
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 300);
}

TEST_F(PhysicsTest, TwoSurfacesAtOneDistanceGiveOneHitWhereverTheRayFalls) {
    // The same floor twice, and a second pair side by side: rays meet two triangles, or two
    // colliders, at exactly one distance (the query then leaves the choice to the broadphase).
    MeshCollider* a = nullptr;
    MeshCollider* b = nullptr;
    Build([&] {
        const std::vector<Vector3> quad = {{-4, 0, -4}, {4, 0, -4}, {4, 0, 4}, {-4, 0, 4}};
        // Both triangles share the diagonal from corner 0 to corner 2, the line x = z, and are
        // wound to face up.
        const std::vector<uint32_t> tris = {0, 2, 1, 0, 3, 2};
        a = GameObject::Create("FloorA")->AddComponent<MeshCollider>();
        a->SetMesh(quad, tris);
        b = GameObject::Create("FloorB")->AddComponent<MeshCollider>();
        b->SetMesh(quad, tris);
        GameObject::Create("Side")->AddComponent<MeshCollider>()->SetMesh(
            {{4, 0, -4}, {12, 0, -4}, {12, 0, 4}, {4, 0, 4}}, tris);
    });
    game.Step(2);
    // Down through the middle, the diagonal both triangles share, and the shared outer edge.
    for (const Vector3 at : {Vector3(1, 2, -2), Vector3(1.5f, 2, 1.5f), Vector3(4, 2, 0.5f)}) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(at, Vec3::down, hit, 5.0f)) << at.x;
        EXPECT_FLOAT_EQ(2.0f, hit.distance) << at.x;
        EXPECT_GT(hit.normal.y, 0.999f) << at.x;
        RaycastHit again;
        ASSERT_TRUE(Physics::Raycast(at, Vec3::down, again, 5.0f));
        // Which of the overlapping colliders wins is left open; only a repeat of the same ray has
        // to choose the same one.
        EXPECT_EQ(hit.collider, again.collider) << "the same answer every time";
    }
    // With the second floor off, only the first lies under x = 1, as the side quad begins at x =
    // 4, so the answer is no longer open.
    b->SetEnabled(false);
    game.Step(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 2, -2}, Vec3::down, hit, 5.0f));
    EXPECT_EQ(a, hit.collider);
}

TEST_F(PhysicsTest, TheQueryStampChangesWithEverythingARayCouldSee) {
    GameObject* body = nullptr;
    GameObject* wall = nullptr;
    GameObject* holder = nullptr;
    Build([&] {
        Ground();
        body = Box("Body", {0, 1, 0}, {1, 1, 1}, 10.0f);
        wall = Box("Wall", {0, 1, 10}, {4, 2, 1});
        holder = GameObject::Create("Holder");
    });
    game.Step(2);
    struct Change {
        const char* what;
        std::function<void()> make;
        bool changes;
    };
    // The entries run in order and build on one another: the second layer entry changes nothing
    // only because the one before it has already set 10. Reads and writes without effect must
    // leave the stamp alone, while real changes must show without a step.
    const Change changes[] = {
        {"nothing", [] {}, false},
        {"a ray cast",
         [] {
             Physics::Raycast({0, 5, 0}, Vec3::down, 10.0f);
         },
         false},
        {"a body teleported",
         [&] {
             body->GetComponent<Rigidbody>()->SetPosition({2, 1, 0});
         },
         true},
        {"a layer changed", [&] { wall->layer = 10; }, true},
        {"a layer set to what it was", [&] { wall->layer = 10; }, false},
        {"an object re-parented", [&] { wall->transform()->SetParent(holder->transform()); }, true},
        {"a collider switched off", [&] { wall->GetComponent<BoxCollider>()->SetEnabled(false); },
         true},
        {"a collider added", [&] { holder->AddComponent<SphereCollider>()->radius = 1.0f; }, true},
        {"a frame", [&] { game.Step(1); }, true},
    };
    for (const Change& c : changes) {
        const Physics::QueryStamp before = Physics::CurrentQueryStamp();
        c.make();
        // Stamps are only tested for equality, so the result is negated to ask whether anything
        // changed.
        EXPECT_EQ(c.changes, !(Physics::CurrentQueryStamp() == before)) << c.what;
    }
}

TEST_F(PhysicsTest, RaysFollowEveryShapeSettingLayerScaleAndMoveOfScenery) {
    // Each case changes one wall (ahead of the ray at 9.5 m) after the world has settled and
    // nothing else changed for a while; the next frame's rays must see the change.
    struct Case {
        const char* what;
        std::function<void(GameObject* wall, GameObject* holder)> change;
        float distance;  ///< where the ray then hits, or < 0 for no hit
    };
    const Case cases[] = {
        {"box size",
         [](GameObject* w, GameObject*) {
             w->GetComponent<BoxCollider>()->size = Vector3(4, 2, 3);
         },
         8.5f},
        {"box centre",
         [](GameObject* w, GameObject*) {
             w->GetComponent<BoxCollider>()->center = Vector3(0, 0, -1);
         },
         8.5f},
        {"made a trigger",
         [](GameObject* w, GameObject*) { w->GetComponent<BoxCollider>()->isTrigger = true; },
         -1.0f},
        {"own scale",
         [](GameObject* w, GameObject*) {
             w->transform()->SetLocalScale({1, 1, 3});
         },
         8.5f},
        {"parent moved",
         [](GameObject*, GameObject* h) {
             h->transform()->SetPosition({0, 0, 2});
         },
         11.5f},
        {"parent turned",
         [](GameObject*, GameObject* h) { h->transform()->SetRotation(Quat::Euler(0, 90, 0)); },
         -1.0f},
        {"layer",
         [](GameObject* w, GameObject*) { w->layer = Layers::NameToLayer("Ignore Raycast"); },
         -1.0f},
    };
    for (const Case& c : cases) {
        GameObject* wall = nullptr;
        GameObject* holder = nullptr;
        Build([&] {
            holder = GameObject::Create("Holder");
            wall = Box("Wall", {0, 1, 10}, {4, 2, 1});
            wall->transform()->SetParent(holder->transform());
        });
        game.Step(3);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 30.0f)) << c.what;
        EXPECT_NEAR(hit.distance, 9.5f, 1e-3f) << c.what;
        c.change(wall, holder);
        game.Step(1);
        const bool found = Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 30.0f);
        EXPECT_EQ(found, c.distance >= 0.0f) << c.what;
        if (found && c.distance >= 0.0f) {
            EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
        }
    }
}

}  // namespace
}  // namespace physics_test
