#include "engine/physics/backend_bullet_static_rays.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::physics_detail {

namespace {

/// A mesh that can join the tree: scenery (no body), solid, concave, in the world, placed at
/// the origin unturned, so that its local space is world space.
bool Gatherable(const ColliderProxy& cp) {
    if (cp.owner || !cp.object || !cp.inWorld || cp.key.isTrigger) return false;
    if (cp.key.type != ColliderShape::Mesh || cp.key.convex || !cp.meshArray) return false;
    return cp.placed.getBasis() == btMatrix3x3::getIdentity() &&
           cp.placed.getOrigin() == btVector3(0, 0, 0);
}

/// Reports a triangle hit as the hit on the collision object of the mesh it came from.
struct PartCallback : btTriangleRaycastCallback {
    PartCallback(const btVector3& from, const btVector3& to,
                 const std::vector<ColliderProxy*>& parts, btCollisionWorld::RayResultCallback& cb)
        : btTriangleRaycastCallback(from, to, cb.m_flags), parts(parts), cb(cb) {}
    btScalar reportHit(const btVector3& normal, btScalar fraction, int partId,
                       int triangleIndex) override {
        const btCollisionObject* object = parts[static_cast<size_t>(partId)]->object.get();
        if (!cb.needsCollision(const_cast<btCollisionObject*>(object)->getBroadphaseHandle()))
            return m_hitFraction;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = partId;
        info.m_triangleIndex = triangleIndex;
        btCollisionWorld::LocalRayResult result(object, &info, normal, fraction);
        return cb.addSingleResult(result, true);
    }
    const std::vector<ColliderProxy*>& parts;
    btCollisionWorld::RayResultCallback& cb;
};

/// Rays longer than this walk the tree (they would cross too many cells).
constexpr float kGridRayLength = 40.0f;
constexpr int kMaxCells = 1 << 20;
/// Cell edge, metres (larger on a very large map, so the grid stays within kMaxCells).
constexpr float kCell = 2.0f;

btVector3 Vertex(const ColliderProxy& cp, int index) {
    const btScalar* v = cp.vertexData.data() + 3 * static_cast<size_t>(index);
    return btVector3(v[0], v[1], v[2]);
}

/// A triangle's corners as the mesh's own tree hands them to the ray test.
void Triangle(const ColliderProxy& cp, int triangle, btVector3 out[3]) {
    const int* index = cp.indexData.data() + 3 * static_cast<size_t>(triangle);
    for (int j = 2; j >= 0; --j)
        out[j] = Vertex(cp, index[j]);
}

void Bounds(const btVector3 t[3], btVector3& lo, btVector3& hi) {
    lo = hi = t[0];
    for (int j = 1; j < 3; ++j) {
        lo.setMin(t[j]);
        hi.setMax(t[j]);
    }
}

/// How far beyond its edges a triangle still counts as hit (the ray test's edge tolerance),
/// with room to spare: bins and height ranges are widened by this.
float Slack(const btVector3 t[3]) {
    btVector3 lo, hi;
    Bounds(t, lo, hi);
    return 0.05f + 0.01f * (hi - lo).length();
}

/// The plane of a triangle (as Bullet's test takes it: through the first corner, across the
/// first two edges) and how far from it a ray can pass and still be hit: Bullet works out its
/// hit point in floats, off the exact plane by a little rounding, more for a triangle far from
/// the origin or with a very sharp corner at the first vertex (whose normal is then less sure).
/// The margin is several times what that rounding could come to; too thin a triangle keeps
/// an infinite margin and is always tested.
void SetPlane(const btVector3 t[3], float size, float reach, float& nx, float& ny, float& nz,
              float& offset, float& margin) {
    nx = ny = nz = offset = 0.0f;
    margin = std::numeric_limits<float>::infinity();
    const double a[3] = {t[1].x() - double(t[0].x()), t[1].y() - double(t[0].y()),
                         t[1].z() - double(t[0].z())};
    const double b[3] = {t[2].x() - double(t[0].x()), t[2].y() - double(t[0].y()),
                         t[2].z() - double(t[0].z())};
    const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]};
    const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    if (!(area > 0) || !(la > 0) || !(lb > 0)) return;
    const double sine = area / (la * lb);
    if (sine < 1e-3) return;
    nx = static_cast<float>(n[0] / area);
    ny = static_cast<float>(n[1] / area);
    nz = static_cast<float>(n[2] / area);
    offset = static_cast<float>((n[0] * t[0].x() + n[1] * t[0].y() + n[2] * t[0].z()) / area);
    // One float step at the largest coordinate a ray over the triangle can have; what it
    // tilts Bullet's normal by, carried across the triangle.
    const double step = reach * double(std::numeric_limits<float>::epsilon());
    const double tilt = 4.0 * step * size / (std::min(la, lb) * sine);
    margin = static_cast<float>(0.01 + 1e-5 * reach + 1e-3 * size + tilt);
}

}  // namespace

void StaticRayIndex::BuildGrid() {
    cells_.clear();
    slots_.clear();
    boxes_.clear();
    countX_ = countZ_ = 0;
    // Every triangle's box, widened by its slack, and the bounds of them all.
    btVector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (size_t p = 0; p < parts_.size() && p < 256; ++p) {
        const ColliderProxy& cp = *parts_[p];
        const int n = static_cast<int>(cp.indexData.size() / 3);
        for (int t = 0; t < n; ++t) {
            btVector3 tri[3], tlo, thi;
            Triangle(cp, t, tri);
            Bounds(tri, tlo, thi);
            const float slack = Slack(tri);
            tlo -= btVector3(slack, slack, slack);
            thi += btVector3(slack, slack, slack);
            Box box{{tlo.x(), tlo.y(), tlo.z()},
                    {thi.x(), thi.y(), thi.z()},
                    {},
                    0.0f,
                    0.0f,
                    static_cast<uint32_t>(p) << 24 | static_cast<uint32_t>(t)};
            SetPlane(tri, (thi - tlo).length(),
                     std::max({std::fabs(tlo.x()), std::fabs(tlo.y()), std::fabs(tlo.z()),
                               std::fabs(thi.x()), std::fabs(thi.y()), std::fabs(thi.z())}) +
                         kGridRayLength,
                     box.normal[0], box.normal[1], box.normal[2], box.offset, box.margin);
            boxes_.push_back(box);
            lo.setMin(tlo);
            hi.setMax(thi);
        }
    }
    if (parts_.size() > 255 || boxes_.size() >= (1u << 24) || boxes_.empty()) {
        boxes_.clear();
        return;
    }
    const float area = (hi.x() - lo.x()) * (hi.z() - lo.z());
    cell_ = std::max(kCell, std::sqrt(area / static_cast<float>(kMaxCells)));
    gridX_ = lo.x();
    gridZ_ = lo.z();
    countX_ = std::max(1, static_cast<int>(std::ceil((hi.x() - lo.x()) / cell_)));
    countZ_ = std::max(1, static_cast<int>(std::ceil((hi.z() - lo.z()) / cell_)));
    const size_t cells = static_cast<size_t>(countX_) * static_cast<size_t>(countZ_);
    cells_.assign(cells, Cell());
    auto forCells = [&](auto&& fn) {
        for (uint32_t i = 0; i < boxes_.size(); ++i) {
            const Box& box = boxes_[i];
            auto cellOf = [&](float v, float origin, int count) {
                return std::clamp(static_cast<int>((v - origin) / cell_), 0, count - 1);
            };
            const int x0 = cellOf(box.lo[0], gridX_, countX_),
                      x1 = cellOf(box.hi[0], gridX_, countX_);
            const int z0 = cellOf(box.lo[2], gridZ_, countZ_),
                      z1 = cellOf(box.hi[2], gridZ_, countZ_);
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x)
                    fn(static_cast<size_t>(z) * static_cast<size_t>(countX_) +
                           static_cast<size_t>(x),
                       i);
        }
    };
    // Two passes: count per cell, then fill.
    std::vector<uint32_t> count(cells + 1, 0);
    forCells([&](size_t k, uint32_t i) {
        ++count[k + 1];
        cells_[k].low = std::min(cells_[k].low, boxes_[i].lo[1]);
        cells_[k].high = std::max(cells_[k].high, boxes_[i].hi[1]);
    });
    for (size_t k = 0; k < cells; ++k)
        count[k + 1] += count[k];
    for (size_t k = 0; k < cells; ++k) {
        cells_[k].first = count[k];
        cells_[k].end = count[k + 1];
    }
    slots_.resize(count.back());
    forCells([&](size_t k, uint32_t i) {
        slots_[count[k]++] = {boxes_[i].lo[1], boxes_[i].hi[1], i};
    });
}

bool StaticRayIndex::Takes(const btVector3& from, const btVector3& to) const {
    return countX_ != 0 && (to - from).length2() <= kGridRayLength * kGridRayLength;
}

bool StaticRayIndex::SurelyTakes(float length) const {
    return countX_ != 0 && length <= 0.99f * kGridRayLength;
}

void StaticRayIndex::Raycast(const btVector3& from, const btVector3& to,
                             btCollisionWorld::RayResultCallback& cb, bool exact) const {
    PartCallback parts(from, to, parts_, cb);
    parts.m_hitFraction = cb.m_closestHitFraction;
    const btVector3 d = to - from;
    // The segment from + t d, t in 0..1, against a box: the part t0..t1 of 0..limit inside it.
    float inv[3];
    bool flat = false;
    for (int a = 0; a < 3; ++a) {
        inv[a] = std::fabs(d[a]) > 1e-12f ? 1.0f / d[a] : 0.0f;
        flat = flat || inv[a] == 0.0f;
    }
    const float ox = from.x(), oy = from.y(), oz = from.z();
    auto crosses = [&](const Box& box, float limit, float& t0, float& t1) {
        if (!flat) {
            // Every axis at once, without branches (the usual case: a ray is seldom exactly
            // level or upright).
            const float nx = (box.lo[0] - ox) * inv[0], fx = (box.hi[0] - ox) * inv[0];
            const float ny = (box.lo[1] - oy) * inv[1], fy = (box.hi[1] - oy) * inv[1];
            const float nz = (box.lo[2] - oz) * inv[2], fz = (box.hi[2] - oz) * inv[2];
            t0 = std::max(std::max(0.0f, std::min(nx, fx)),
                          std::max(std::min(ny, fy), std::min(nz, fz)));
            t1 = std::min(std::min(limit, std::max(nx, fx)),
                          std::min(std::max(ny, fy), std::max(nz, fz)));
            return t0 <= t1;
        }
        t0 = 0.0f;
        t1 = limit;
        for (int a = 0; a < 3; ++a) {
            if (inv[a] == 0.0f) {
                if (from[a] < box.lo[a] || from[a] > box.hi[a]) return false;
                continue;
            }
            float near = (box.lo[a] - from[a]) * inv[a], far = (box.hi[a] - from[a]) * inv[a];
            if (near > far) std::swap(near, far);
            t0 = std::max(t0, near);
            t1 = std::min(t1, far);
            if (t0 > t1) return false;
        }
        return true;
    };
    auto visit = [&](int cx, int cz, float tIn, float tOut) {
        if (cx < 0 || cz < 0 || cx >= countX_ || cz >= countZ_) return;
        const size_t k =
            static_cast<size_t>(cz) * static_cast<size_t>(countX_) + static_cast<size_t>(cx);
        const Cell& cell = cells_[k];
        if (cell.first == cell.end) return;
        // The heights the ray has while over the cell (a little either side for rounding).
        const float ya = from.y() + d.y() * std::max(0.0f, tIn - 1e-3f);
        const float yb = from.y() + d.y() * std::min(1.0f, tOut + 1e-3f);
        if (std::max(ya, yb) < cell.low || std::min(ya, yb) > cell.high) return;
        // Only what could still come nearer than the closest hit so far: the heights the ray
        // has up to there first, then the box. Both look at the whole ray, not only where it
        // is over this cell, so each triangle is tried in the same cells as the box test alone
        // would try it, and in the same order (which decides between two hits at one distance).
        float limit = 0, low = 0, high = 0;
        auto reach = [&] {
            limit = std::min(1.0f, parts.m_hitFraction + 1e-3f);
            const float end = from.y() + d.y() * limit;
            low = std::min(from.y(), end);
            high = std::max(from.y(), end);
        };
        reach();
        for (uint32_t r = cell.first; r < cell.end; ++r) {
            const Slot& slot = slots_[r];
            if (high < slot.low || low > slot.high) continue;
            const Box& box = boxes_[slot.box];
            float t0, t1;
            if (!crosses(box, limit, t0, t1)) continue;
            // Nor what the ray passes on one side of all through the box.
            const float side = box.normal[0] * from.x() + box.normal[1] * from.y() +
                               box.normal[2] * from.z() - box.offset;
            const float along =
                box.normal[0] * d.x() + box.normal[1] * d.y() + box.normal[2] * d.z();
            const float s0 = side + along * t0, s1 = side + along * t1;
            if (std::min(s0, s1) > box.margin || std::max(s0, s1) < -box.margin) continue;
            const int part = static_cast<int>(box.ref >> 24);
            const int triangle = static_cast<int>(box.ref & 0xffffff);
            btVector3 tri[3];
            Triangle(*parts_[static_cast<size_t>(part)], triangle, tri);
            // A hair above the nearest hit, so that one at the very same distance is seen.
            if (exact && cb.hasHit())
                parts.m_hitFraction = std::nextafter(cb.m_closestHitFraction, btScalar(2));
            parts.processTriangle(tri, part, triangle);
            reach();
        }
    };
    // The cells under the ray's ground track, in order (a grid walk in the plane).
    const float fx = (from.x() - gridX_) / cell_, fz = (from.z() - gridZ_) / cell_;
    const float gx = (to.x() - gridX_) / cell_, gz = (to.z() - gridZ_) / cell_;
    // A ray whose ground track misses the grid meets no cell; one that meets it is short, so
    // its ends then lie within a few cells of the grid and count in cells as integers. (A body
    // flung far outside the world casts from coordinates no integer could hold.)
    const float countX = static_cast<float>(countX_), countZ = static_cast<float>(countZ_);
    if (!(std::max(fx, gx) >= 0.0f && std::min(fx, gx) <= countX && std::max(fz, gz) >= 0.0f &&
          std::min(fz, gz) <= countZ && std::fabs(gx - fx) <= countX + 64.0f &&
          std::fabs(gz - fz) <= countZ + 64.0f))
        return;
    int cx = static_cast<int>(std::floor(fx)), cz = static_cast<int>(std::floor(fz));
    const int ex = static_cast<int>(std::floor(gx)), ez = static_cast<int>(std::floor(gz));
    const int stepX = gx > fx ? 1 : -1, stepZ = gz > fz ? 1 : -1;
    const float inf = std::numeric_limits<float>::infinity();
    const float spanX = std::fabs(gx - fx), spanZ = std::fabs(gz - fz);
    float nextX = spanX > 0 ? (stepX > 0 ? (cx + 1 - fx) : (fx - cx)) / spanX : inf;
    float nextZ = spanZ > 0 ? (stepZ > 0 ? (cz + 1 - fz) : (fz - cz)) / spanZ : inf;
    const float deltaX = spanX > 0 ? 1.0f / spanX : inf, deltaZ = spanZ > 0 ? 1.0f / spanZ : inf;
    float t = 0.0f;
    for (int left = std::abs(ex - cx) + std::abs(ez - cz); left >= 0; --left) {
        // Cells the ray enters past the nearest hit so far hold nothing nearer.
        if (t > parts.m_hitFraction + 1e-3f) break;
        const float out = std::min({nextX, nextZ, 1.0f});
        visit(cx, cz, t, out);
        if (nextX < nextZ) {
            t = nextX;
            cx += stepX;
            nextX += deltaX;
        } else {
            t = nextZ;
            cz += stepZ;
            nextZ += deltaZ;
        }
    }
}

HeightFieldGuard::HeightFieldGuard(const btHeightfieldTerrainShape& field, int width, int length) {
    if (width < 2 || length < 2) return;
    btVector3 first, last;
    field.getVertex(0, 0, first);
    field.getVertex(width - 1, length - 1, last);
    countX_ = (width - 2) / kBlock + 1;
    countZ_ = (length - 2) / kBlock + 1;
    x0_ = std::min(first.x(), last.x());
    z0_ = std::min(first.z(), last.z());
    blockX_ = std::fabs(last.x() - first.x()) / static_cast<float>(width - 1) * kBlock;
    blockZ_ = std::fabs(last.z() - first.z()) / static_cast<float>(length - 1) * kBlock;
    if (!(blockX_ > 0) || !(blockZ_ > 0) || first.x() > last.x() || first.z() > last.z()) {
        countX_ = countZ_ = 0;  // not laid out as expected: never skip
        return;
    }
    low_.assign(static_cast<size_t>(countX_ * countZ_), 1e30f);
    high_.assign(low_.size(), -1e30f);
    for (int z = 0; z < length; ++z)
        for (int x = 0; x < width; ++x) {
            btVector3 v;
            field.getVertex(x, z, v);
            // A vertex on a block's edge belongs to the blocks on both sides.
            for (int bz = std::max(0, (z - 1) / kBlock); bz <= std::min(countZ_ - 1, z / kBlock);
                 ++bz)
                for (int bx = std::max(0, (x - 1) / kBlock);
                     bx <= std::min(countX_ - 1, x / kBlock); ++bx) {
                    const size_t k = static_cast<size_t>(bz * countX_ + bx);
                    low_[k] = std::min(low_[k], v.y());
                    high_[k] = std::max(high_[k], v.y());
                }
        }
}

bool HeightFieldGuard::MayHit(const btVector3& origin, const btVector3& from,
                              const btVector3& to) const {
    if (countX_ == 0) return true;
    const btVector3 a = from - origin, d = to - from;
    // Far more blocks than a short ray crosses: not worth the walk.
    if (std::fabs(d.x()) > 6 * blockX_ || std::fabs(d.z()) > 6 * blockZ_) return true;
    constexpr float kSlack = 0.05f;
    const int bx0 =
        static_cast<int>(std::floor((std::min(a.x(), a.x() + d.x()) - x0_) / blockX_ - 0.01f));
    const int bx1 =
        static_cast<int>(std::floor((std::max(a.x(), a.x() + d.x()) - x0_) / blockX_ + 0.01f));
    const int bz0 =
        static_cast<int>(std::floor((std::min(a.z(), a.z() + d.z()) - z0_) / blockZ_ - 0.01f));
    const int bz1 =
        static_cast<int>(std::floor((std::max(a.z(), a.z() + d.z()) - z0_) / blockZ_ + 0.01f));
    // (Through the reciprocals: a hair's difference in where the ray is over a block is far
    // inside the slack.)
    const float invX = std::fabs(d.x()) < 1e-9f ? 0.0f : 1.0f / d.x();
    const float invZ = std::fabs(d.z()) < 1e-9f ? 0.0f : 1.0f / d.z();
    auto clip = [](float o, float inv, float lo, float hi, float& t0, float& t1) {
        if (inv == 0.0f) return o >= lo && o <= hi;
        float n = (lo - o) * inv, f = (hi - o) * inv;
        if (n > f) std::swap(n, f);
        t0 = std::max(t0, n);
        t1 = std::min(t1, f);
        return t0 <= t1;
    };
    for (int bz = std::max(bz0, 0); bz <= std::min(bz1, countZ_ - 1); ++bz) {
        // Where along the ray it is over this row of blocks (a little wider), and so which of
        // the row's blocks it can be over at all.
        const float lz = z0_ + bz * blockZ_;
        float r0 = 0.0f, r1 = 1.0f;
        if (!clip(a.z(), invZ, lz - kSlack, lz + blockZ_ + kSlack, r0, r1)) continue;
        int rx0 = bx0, rx1 = bx1;
        if (bx1 - bx0 >= 2) {  // (narrower: every block of the row is one the ray is over)
            const float xa = a.x() + d.x() * r0, xb = a.x() + d.x() * r1;
            rx0 = static_cast<int>(std::floor((std::min(xa, xb) - kSlack - x0_) / blockX_ - 0.01f));
            rx1 = static_cast<int>(std::floor((std::max(xa, xb) + kSlack - x0_) / blockX_ + 0.01f));
        }
        for (int bx = std::max({bx0, rx0, 0}); bx <= std::min({bx1, rx1, countX_ - 1}); ++bx) {
            // Where along the ray it is over this block (a little wider), and so how high.
            float t0 = r0, t1 = r1;
            const float lx = x0_ + bx * blockX_;
            if (!clip(a.x(), invX, lx - kSlack, lx + blockX_ + kSlack, t0, t1)) continue;
            const float ya = a.y() + d.y() * t0, yb = a.y() + d.y() * t1;
            const size_t k = static_cast<size_t>(bz * countX_ + bx);
            if (std::max(ya, yb) >= low_[k] - kSlack && std::min(ya, yb) <= high_[k] + kSlack)
                return true;
        }
    }
    return false;
}

bool StaticRayIndex::Refresh(const std::vector<std::unique_ptr<ColliderProxy>>& colliders) {
    if (!stale_) return false;
    stale_ = false;
    parts_.clear();
    for (const auto& cp : colliders) {
        cp->rayIndexed = false;
        if (Gatherable(*cp)) parts_.push_back(cp.get());
    }
    BuildGrid();
    if (countX_ == 0) parts_.clear();  // nothing gathered, or too much for the grid
    for (ColliderProxy* cp : parts_)
        cp->rayIndexed = true;
    return true;
}

}  // namespace engine::physics_detail
