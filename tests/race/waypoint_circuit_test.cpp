#include <gtest/gtest.h>

#include "harness/game_harness.h"
#include "race/waypoint_circuit.h"

namespace race_test {
namespace {

using namespace engine;
using race::WaypointCircuit;

// The order of `points` becomes the child order, and so the order in which the loop visits the
// nodes. The circuit is added before its nodes exist, so its distances have to be worked out after
// the children are in place.
WaypointCircuit* BuildRoute(testing_support::GameHarness& h, const std::vector<Vector3>& points) {
    WaypointCircuit* circuit = nullptr;
    h.BuildScene("Route", [&] {
        GameObject* route = GameObject::Create("Route");
        circuit = route->AddComponent<WaypointCircuit>();
        for (const Vector3& p : points)
            GameObject::Create("Node", route->transform())->transform()->SetPosition(p);
    });
    return circuit;
}

// Node 0 lies at (0, 0, -radius) and the nodes go round towards +x: with 24 nodes, node 6 is at
// (radius, 0, 0). The first point is not repeated at the end, as the circuit closes the loop
// itself.
std::vector<Vector3> Ring(float radius, int count) {
    std::vector<Vector3> out;
    for (int i = 0; i < count; ++i) {
        float a = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(count);
        out.emplace_back(std::sin(a) * radius, 0.0f, -std::cos(a) * radius);
    }
    return out;
}

TEST(WaypointCircuit, PassesThroughEveryNodeAtItsDistance) {
    testing_support::GameHarness h;
    const std::vector<Vector3> square = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
    WaypointCircuit* c = BuildRoute(h, square);
    // Four nodes give five distances: the last one is the way back to node 0, a full lap.
    ASSERT_EQ(c->distances.size(), 5u);
    EXPECT_EQ(c->distances.front(), 0.0f);
    for (size_t i = 1; i < c->distances.size(); ++i)
        EXPECT_GT(c->distances[i], c->distances[i - 1]);
    EXPECT_FLOAT_EQ(c->Length(), c->distances.back());
    // A smooth loop through the corners of a square is longer than its sides.
    EXPECT_GT(c->Length(), 400.0f);
    // The curve may bulge by up to a fifth over the 4 x 100 of straight sides.
    EXPECT_LT(c->Length(), 480.0f);
    for (size_t i = 0; i < square.size(); ++i)
        EXPECT_LT(Vec3::Distance(c->GetRoutePoint(c->distances[i]).position, square[i]), 0.01f);
}

TEST(WaypointCircuit, RingLengthMatchesItsCircumference) {
    testing_support::GameHarness h;
    WaypointCircuit* c = BuildRoute(h, Ring(50.0f, 24));
    // Straight chords between the 24 nodes add up to about 313.3 against a circumference of about
    // 314.2, so a length summed over chords would miss the 0.5 tolerance.
    EXPECT_NEAR(c->Length(), 2.0f * Mathf::PI * 50.0f, 0.5f);
}

TEST(WaypointCircuit, AnyDistanceWrapsIntoOneLap) {
    testing_support::GameHarness h;
    WaypointCircuit* c = BuildRoute(h, Ring(40.0f, 7));
    const float length = c->Length();
    for (float d : {0.0f, 13.0f, 100.0f}) {
        race::RoutePoint base = c->GetRoutePoint(d);
        // Negative laps matter because a plain fmod keeps the sign: with a lap near 250, two laps
        // before 13 is about -487, and it still has to land on 13.
        for (float laps : {-2.0f, -1.0f, 1.0f, 3.0f}) {
            race::RoutePoint p = c->GetRoutePoint(d + laps * length);
            EXPECT_LT(Vec3::Distance(p.position, base.position), 0.05f) << d << " " << laps;
            EXPECT_GT(Vec3::Dot(p.direction, base.direction), 0.999f);
        }
    }
    // Just behind the start is just before the end of the lap.
    EXPECT_LT(
        Vec3::Distance(c->GetRoutePoint(-1.0f).position, c->GetRoutePoint(length - 1.0f).position),
        0.01f);
}

TEST(WaypointCircuit, PositionAndDirectionVaryContinuously) {
    testing_support::GameHarness h;
    // Uneven spacing and a sharp corner.
    WaypointCircuit* c =
        BuildRoute(h, {{0, 0, 0}, {10, 0, 0}, {80, 0, 5}, {85, 0, 60}, {20, 0, 70}, {-5, 0, 30}});
    const float step = 0.1f;
    race::RoutePoint previous = c->GetRoutePoint(-5.0f);
    for (float d = -5.0f + step; d < c->Length() * 2.0f; d += step) {
        race::RoutePoint p = c->GetRoutePoint(d);
        // Asked for alone, the position and the direction are the whole point's, to the bit.
        ASSERT_EQ(c->GetRoutePosition(d), p.position) << d;
        ASSERT_EQ(c->GetRouteDirection(d), p.direction) << d;
        ASSERT_NEAR(Vec3::Magnitude(p.direction), 1.0f, 1e-4f) << d;
        ASSERT_LT(Vec3::Distance(p.position, previous.position), step * 1.5f) << d;
        ASSERT_LT(Vec3::Angle(p.direction, previous.direction), 5.0f) << d;
        // The direction points where the route goes next.
        ASSERT_GT(Vec3::Dot(p.direction, Vec3::Normalize(p.position - previous.position)), 0.9f);
        previous = p;
    }
}

// A lookup that starts where the last one ended gives exactly what a fresh one gives: creeping
// on, across repeated nodes (segments of no length), jumping back and round the end of the lap,
// and after the route was rebuilt with fewer nodes than the cursor last stood at.
TEST(WaypointCircuit, ALookupFromACursorIsExactlyAFreshOne) {
    testing_support::GameHarness h;
    WaypointCircuit* c = BuildRoute(h, {{0, 0, 0},
                                        {10, 0, 0},
                                        {10, 0, 0},
                                        {80, 0, 5},
                                        {85, 0, 60},
                                        {85, 0, 60},
                                        {85, 0, 60},
                                        {20, 0, 70},
                                        {-5, 0, 30}});
    std::vector<float> walk;
    for (float d = -3.0f; d < c->Length() + 40.0f; d += 0.37f)
        walk.push_back(d);
    // Each node's own distance, just after a lookup in the segment before it.
    for (size_t i = 1; i < c->distances.size(); ++i) {
        walk.push_back(c->distances[i] - 0.1f);
        walk.push_back(c->distances[i]);
    }
    for (float d : {c->Length() - 0.01f, 0.0f, -0.0f, 55.0f, 3.0f, 1e9f, -1e9f, c->Length()})
        walk.push_back(d);
    auto same = [&](const char* what) {
        race::RouteCursor point, position, direction;
        for (float d : walk) {
            const race::RoutePoint want = c->GetRoutePoint(d);
            const race::RoutePoint got = c->GetRoutePoint(d, point);
            ASSERT_EQ(got.position, want.position) << what << " " << d;
            ASSERT_EQ(got.direction, want.direction) << what << " " << d;
            ASSERT_EQ(c->GetRoutePosition(d, position), want.position) << what << " " << d;
            ASSERT_EQ(c->GetRouteDirection(d, direction), want.direction) << what << " " << d;
        }
    };
    same("nine nodes");
    race::RouteCursor stale;
    c->GetRoutePoint(c->Length() - 1.0f, stale);
    auto nodes = c->Nodes();
    for (size_t i = 4; i < nodes.size(); ++i)
        Destroy(nodes[i]->gameObject());
    h.Step();
    c->CachePositionsAndDistances();
    ASSERT_EQ(c->Nodes().size(), 4u);
    EXPECT_EQ(c->GetRoutePoint(5.0f, stale).position, c->GetRoutePoint(5.0f).position);
    walk.resize(120);
    same("four nodes");
}

TEST(WaypointCircuit, NodesAreEveryTransformBelowDepthFirst) {
    testing_support::GameHarness h;
    WaypointCircuit* c = nullptr;
    h.BuildScene("Route", [&] {
        GameObject* route = GameObject::Create("Route");
        c = route->AddComponent<WaypointCircuit>();
        GameObject* a = GameObject::Create("A", route->transform());
        GameObject::Create("A1", a->transform());
        GameObject::Create("B", route->transform());
    });
    std::vector<std::string> names;
    for (Transform* t : c->Nodes())
        names.push_back(t->gameObject()->name);
    // The route's own transform is not listed, and the grandchild A1 comes before its parent's
    // sibling B.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A1", "B"}));
}

TEST(WaypointCircuit, TooFewNodesGiveAnEmptyLoopWithoutFailing) {
    testing_support::GameHarness h;
    WaypointCircuit* none = BuildRoute(h, {});
    EXPECT_EQ(none->Length(), 0.0f);
    EXPECT_EQ(none->GetRoutePoint(12.0f).direction, Vec3::forward);
    EXPECT_EQ(none->GetRouteDirection(12.0f), Vec3::forward);
    testing_support::GameHarness h2;
    WaypointCircuit* one = BuildRoute(h2, {{3, 0, 4}});
    EXPECT_EQ(one->GetRoutePoint(-7.0f).position, Vector3(3, 0, 4));
    EXPECT_EQ(one->GetRoutePosition(-7.0f), Vector3(3, 0, 4));
}

}  // namespace
}  // namespace race_test
