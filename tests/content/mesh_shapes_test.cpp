// The built-in shapes are closed and face outwards, so that culling the backs of triangles
// never opens a hole in them.
#include <gtest/gtest.h>

#include <utility>

#include "content/closed_mesh.h"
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
        int inward = 0;
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            const Vector3& a = m.positions[m.indices[t]];
            const Vector3& b = m.positions[m.indices[t + 1]];
            const Vector3& c = m.positions[m.indices[t + 2]];
            const Vector3 n = Vec3::Cross(b - a, c - a);
            if (Vec3::Magnitude(n) < 1e-6f) continue;  // folded to a line at a pole
            if (Vec3::Dot(n, (a + b + c) / 3.0f - centre) <= 0) ++inward;
        }
        EXPECT_EQ(inward, 0);
        EXPECT_TRUE(content_test::Closed(m));
    }
}

}  // namespace
