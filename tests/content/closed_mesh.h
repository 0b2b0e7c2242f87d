#pragma once
// Whether a test mesh is a closed surface, for the tests of shapes and their coarser copies.

#include <cmath>
#include <map>
#include <tuple>

#include "content/mesh/mesh_data.h"

namespace content_test {

/// Directed edges by the points they join (to a tenth of a millimetre), each with the number
/// of times it is used.
inline std::map<std::tuple<long, long, long, long, long, long>, int> Edges(
    const content::MeshData& m) {
    std::map<std::tuple<long, long, long, long, long, long>, int> out;
    auto q = [](float v) { return std::lround(v * 1e4f); };
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const engine::Vector3 a = m.positions[m.indices[t + k]];
            const engine::Vector3 b = m.positions[m.indices[t + (k + 1) % 3]];
            ++out[{q(a.x), q(a.y), q(a.z), q(b.x), q(b.y), q(b.z)}];
        }
    return out;
}

/// Closed: every edge is crossed as often one way as the other (no crack, no flap).
inline bool Closed(const content::MeshData& m) {
    const auto edges = Edges(m);
    for (const auto& [e, n] : edges) {
        const auto& [ax, ay, az, bx, by, bz] = e;
        auto back = edges.find({bx, by, bz, ax, ay, az});
        if (back == edges.end() || back->second != n) return false;
    }
    return true;
}

}  // namespace content_test
