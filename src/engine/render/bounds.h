#pragma once

#include <algorithm>

#include "engine/core/math.h"

namespace engine {

/// An axis-aligned box, in metres.
struct Bounds {
    Vector3 center{0.0f};
    /// Full edge lengths (twice the extents).
    Vector3 size{0.0f};

    Bounds() = default;
    Bounds(const Vector3& c, const Vector3& s) : center(c), size(s) {}

    Vector3 extents() const { return size * 0.5f; }
    Vector3 min() const { return center - extents(); }
    Vector3 max() const { return center + extents(); }
    void SetMinMax(const Vector3& lo, const Vector3& hi) {
        center = (lo + hi) * 0.5f;
        size = hi - lo;
    }
    /// Grows the box to hold `point`.
    void Encapsulate(const Vector3& point) {
        SetMinMax(glm::min(min(), point), glm::max(max(), point));
    }
    bool Contains(const Vector3& p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y &&
               p.z <= hi.z;
    }
    /// Distance from `p` to the nearest point of the box (0 inside).
    float Distance(const Vector3& p) const {
        Vector3 d = glm::max(glm::abs(p - center) - extents(), Vector3(0.0f));
        return glm::length(d);
    }
    /// The world box around this local box moved by `m`.
    Bounds Transformed(const Matrix4& m) const {
        Vector3 c = Vector3(m * Vector4(center, 1.0f));
        Vector3 e = extents();
        Vector3 ne{0.0f};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                ne[i] += std::abs(m[j][i]) * e[j];
        return Bounds(c, ne * 2.0f);
    }
};

}  // namespace engine
