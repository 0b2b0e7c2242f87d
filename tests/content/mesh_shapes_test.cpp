// The built-in shapes are closed and face outwards, so that culling the backs of triangles
// never opens a hole in them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "content/mesh/mesh_data.h"

namespace {

using content::MeshData;
using engine::Vector3;
namespace Vec3 = engine::Vec3;

TEST(MeshShapes, EveryTriangleFacesOutAndEveryEdgeIsSharedBothWays) {
    const std::pair<const char*, MeshData> shapes[] = {
        {"box", content::Shapes::Box(Vector3(1, 2, 3))},
        {"cylinder", content::Shapes::Cylinder(0.5f, 2.0f, 9)},
        {"frustum", content::Shapes::Frustum(1.0f, 0.4f, 1.5f, 7)},
        {"sphere (a tree crown)", content::Shapes::Sphere(2.2f, 4, 7)},
        {"sphere (a helmet)", content::Shapes::Sphere(0.15f, 8, 12)},
        {"wheel", content::Shapes::Wheel(0.3f, 0.1f, 16)},
        {"limb", content::Shapes::Limb(Vector3(0, 0, 0), Vector3(0.2f, 0.5f, 0.1f), 0.05f)},
    };
    for (const auto& [name, m] : shapes) {
        SCOPED_TRACE(name);
        Vector3 lo, hi;
        m.Bounds(&lo, &hi);
        const Vector3 centre = (lo + hi) * 0.5f;
        // Edges by position (seams repeat a point with other uvs): each drawn one way must be
        // drawn the other way by a neighbour.
        auto key = [](const Vector3& p) {
            return std::tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f),
                              std::lround(p.z * 1e4f));
        };
        std::map<std::pair<decltype(key(lo)), decltype(key(lo))>, int> edges;
        int inward = 0;
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            const Vector3& a = m.positions[m.indices[t]];
            const Vector3& b = m.positions[m.indices[t + 1]];
            const Vector3& c = m.positions[m.indices[t + 2]];
            const Vector3 n = Vec3::Cross(b - a, c - a);
            if (Vec3::Magnitude(n) < 1e-6f) continue;  // folded to a line at a pole
            if (Vec3::Dot(n, (a + b + c) / 3.0f - centre) <= 0) ++inward;
            const Vector3* corner[] = {&a, &b, &c};
            for (int k = 0; k < 3; ++k)
                ++edges[{key(*corner[k]), key(*corner[(k + 1) % 3])}];
        }
        EXPECT_EQ(inward, 0);
        int unmatched = 0;
        for (const auto& [edge, count] : edges) {
            auto back = edges.find({edge.second, edge.first});
            if (back == edges.end() || back->second != count) ++unmatched;
        }
        EXPECT_EQ(unmatched, 0);
    }
}

}  // namespace
