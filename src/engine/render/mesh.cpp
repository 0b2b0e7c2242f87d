/*
 * Keeps a mesh's vertex and index arrays on the CPU and builds the common shapes on top of them.
 * Readers of a deferred mesh pass through Made, which runs the maker under a lock on first need.
 * The array setters call Undefer first, so the arrays are filled and the maker is gone before
 * anything is replaced, and end in Changed so the version moves on. The shape functions gather
 * vertices and indices in a Builder, whose Finish feeds them to those setters and derives the
 * tangents last.
 */
#include "engine/render/mesh.h"

#include <cmath>

#include "engine/render/render_device.h"

namespace engine {

Mesh::Mesh() : gpuId_(GpuGarbage::NextId()) {}

// Copying reads other.vertices() first, which makes the arrays of a deferred source, so the
// members copied after it are filled too. A copy of a deferred mesh keeps the maker and is marked
// as made, since it already holds the arrays. It takes its own GPU id and starts again at version
// 1.
Mesh::Mesh(const Mesh& other)
    : name(other.name),
      vertices_(other.vertices()),
      normals_(other.normals_),
      tangents_(other.tangents_),
      colors_(other.colors_),
      uv_(other.uv_),
      triangles_(other.triangles_),
      maker_(other.maker_),
      made_(other.maker_ != nullptr),
      deferredVertices_(other.deferredVertices_),
      deferredIndices_(other.deferredIndices_),
      subMeshes_(other.subMeshes_),
      bounds_(other.bounds_),
      boundsFixed_(other.boundsFixed_),
      dynamic_(other.dynamic_),
      gpuId_(GpuGarbage::NextId()) {}

Mesh::~Mesh() {
    GpuGarbage::ReleaseMesh(gpuId_);
}

std::shared_ptr<Mesh> Mesh::CreateDeferred(Maker make, const Bounds& bounds, int vertexCount,
                                           uint32_t indexCount) {
    auto mesh = std::make_shared<Mesh>();
    mesh->maker_ = std::make_shared<const Maker>(std::move(make));
    mesh->deferredVertices_ = vertexCount;
    // Cut to whole triangles, so 10 indices count as 9. Make resizes to the same number, which
    // keeps the sub-mesh range inside the array.
    mesh->deferredIndices_ = indexCount / 3 * 3;
    mesh->subMeshes_ = {SubMesh{0, mesh->deferredIndices_}};
    mesh->SetBounds(bounds);
    return mesh;
}

// The lock is held while the maker runs, so a maker must not read the arrays of the mesh it is
// filling: that would come back here and lock the same mutex again.
void Mesh::Make() const {
    std::lock_guard<std::mutex> hold(makeLock_);
    // A second look under the lock: a thread that waited while another made the arrays leaves here
    // instead of making them again. Relaxed is enough because the mutex already orders the two.
    if (made_.load(std::memory_order_relaxed)) return;
    MeshArrays a = (*maker_)();
    vertices_ = std::move(a.vertices);
    normals_ = std::move(a.normals);
    tangents_ = std::move(a.tangents);
    colors_ = std::move(a.colors);
    uv_ = std::move(a.uv);
    triangles_ = std::move(a.triangles);
    triangles_.resize(deferredIndices_);
    // Stored last, with release, so a thread whose acquire load in Made sees true also sees the
    // filled arrays.
    made_.store(true, std::memory_order_release);
}

// The version stays as it is, because the contents have not changed and a GPU copy of them is
// still current.
bool Mesh::ReleaseArrays() const {
    if (!maker_ || dynamic_) return false;
    std::lock_guard<std::mutex> hold(makeLock_);
    // Cleared before the arrays are, so a reader arriving from here on goes to Make and waits for
    // the lock.
    made_.store(false, std::memory_order_release);
    vertices_ = {};
    normals_ = {};
    tangents_ = {};
    colors_ = {};
    uv_ = {};
    triangles_ = {};
    return true;
}

// The arrays have to be made while the maker still exists. Once it is dropped, vertexCount and
// triangleCount read the real arrays instead of the deferred counts. The maker is reset outside
// the lock, so a change must not overlap with reads from other threads.
void Mesh::Undefer() {
    if (!maker_) return;
    Made();
    maker_.reset();
}

void Mesh::SetVertices(std::vector<Vector3> v) {
    Undefer();
    vertices_ = std::move(v);
    if (!boundsFixed_) RecalculateBounds();
    boundsFixed_ = false;
    Changed();
}
void Mesh::SetNormals(std::vector<Vector3> n) {
    Undefer();
    normals_ = std::move(n);
    Changed();
}
void Mesh::SetTangents(std::vector<Vector4> t) {
    Undefer();
    tangents_ = std::move(t);
    Changed();
}
void Mesh::SetColors(std::vector<Color> c) {
    Undefer();
    colors_ = std::move(c);
    Changed();
}
void Mesh::SetUVs(std::vector<Vector2> uv) {
    Undefer();
    uv_ = std::move(uv);
    Changed();
}
void Mesh::SetTriangles(std::vector<uint32_t> indices) {
    Undefer();
    triangles_ = std::move(indices);
    // Leftover indices that form no whole triangle are dropped, 8 becoming 6, before the sub-mesh
    // takes its count from the array.
    triangles_.resize(triangles_.size() / 3 * 3);
    subMeshes_ = {SubMesh{0, static_cast<uint32_t>(triangles_.size())}};
    Changed();
}
void Mesh::SetSubMeshes(const std::vector<std::vector<uint32_t>>& subMeshes) {
    Undefer();
    triangles_.clear();
    subMeshes_.clear();
    for (const auto& s : subMeshes) {
        uint32_t first = static_cast<uint32_t>(triangles_.size());
        // Each list is cut to whole triangles by itself, so a stray index can't shift the lists
        // after it. Lists of 7 and 3 indices give the ranges {0, 6} and {6, 3}; an empty list
        // still gets a range of count 0, which keeps later sub-meshes at their positions.
        triangles_.insert(triangles_.end(), s.begin(), s.begin() + s.size() / 3 * 3);
        subMeshes_.push_back(SubMesh{first, static_cast<uint32_t>(triangles_.size()) - first});
    }
    Changed();
}
void Mesh::Clear() {
    // The maker goes without being run, as its arrays would be thrown away at once.
    maker_.reset();
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    colors_.clear();
    uv_.clear();
    triangles_.clear();
    subMeshes_.clear();
    bounds_ = Bounds();
    boundsFixed_ = false;
    Changed();
}

void Mesh::RecalculateBounds() {
    // Reading is enough here, so a deferred mesh keeps its maker.
    Made();
    boundsFixed_ = false;
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    Vector3 lo = vertices_[0], hi = vertices_[0];
    for (const auto& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds_.SetMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    // The maker has to go, or arrays made again later would bring the old normals back.
    Undefer();
    std::vector<Vector3> n(vertices_.size(), Vector3(0.0f));
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        uint32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        // A triangle with an index past the vertices is skipped, as it would read and write
        // outside the arrays.
        if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
        // Clockwise fronts in a left-handed world: this order points the normal outwards.
        Vector3 f = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // large triangles pull a shared vertex's normal more than small ones.
        n[a] += f;
        n[b] += f;
        n[c] += f;
    }
    for (auto& v : n)
        v = Vec3::Normalize(v);
    normals_ = std::move(n);
    Changed();
}

// Solves each triangle's two edges for the directions in which u and v grow, sums these per
// vertex, then makes the result perpendicular to the normal. Without one uv and one normal per
// vertex the tangents stay as they were.
void Mesh::RecalculateTangents() {
    Undefer();
    size_t count = vertices_.size();
    if (uv_.size() != count || normals_.size() != count) return;
    std::vector<Vector3> tan(count, Vector3(0.0f)), bit(count, Vector3(0.0f));
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        uint32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        if (a >= count || b >= count || c >= count) continue;
        Vector3 e1 = vertices_[b] - vertices_[a], e2 = vertices_[c] - vertices_[a];
        Vector2 d1 = uv_[b] - uv_[a], d2 = uv_[c] - uv_[a];
        // For the first triangle of a 1 by 1 Quad, e1 is (0, 1, 0), e2 is (1, 1, 0), d1 is (0, 1)
        // and d2 is (1, 1). That gives det = -1, t = (1, 0, 0) and bt = (0, 1, 0).
        float det = d1.x * d2.y - d2.x * d1.y;
        // A triangle without area in uv space has no direction for u, and dividing by its
        // determinant would flood the sums with huge values.
        if (std::abs(det) < 1e-12f) continue;
        float r = 1.0f / det;
        Vector3 t = (e1 * d2.y - e2 * d1.y) * r;
        Vector3 bt = (e2 * d1.x - e1 * d2.x) * r;
        for (uint32_t k : {a, b, c}) {
            tan[k] += t;
            bit[k] += bt;
        }
    }
    std::vector<Vector4> out(count);
    for (size_t i = 0; i < count; ++i) {
        Vector3 n = normals_[i];
        // Takes out the part of the tangent that lies along the normal, leaving it in the surface.
        Vector3 t = Vec3::Normalize(tan[i] - n * glm::dot(n, tan[i]));
        if (t == Vector3(0.0f)) t = Vec3::Normalize(glm::cross(n, Vec3::forward));
        // The sign records whether cross(n, t) runs with or against the direction of growing v, so
        // the bitangent can be rebuilt from normal, tangent and w. Mirrored uvs flip it.
        float w = glm::dot(glm::cross(n, t), bit[i]) < 0.0f ? -1.0f : 1.0f;
        out[i] = Vector4(t, w);
    }
    tangents_ = std::move(out);
    Changed();
}

namespace MeshBuilder {
namespace {

// Add grows positions, normals and uvs together, so the three stay the same length, which
// RecalculateTangents relies on.
struct Builder {
    std::vector<Vector3> v;
    std::vector<Vector3> n;
    std::vector<Vector2> uv;
    std::vector<uint32_t> t;
    uint32_t Add(const Vector3& p, const Vector3& normal, const Vector2& texcoord) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(texcoord);
        return static_cast<uint32_t>(v.size() - 1);
    }
    /// A quad a-b-c-d, clockwise seen from its front.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        t.insert(t.end(), {a, b, c, a, c, d});
    }
    // Moves the arrays out, so the builder is spent afterwards. Tangents come last because they
    // need the positions, normals, uvs and triangles in place.
    std::shared_ptr<Mesh> Finish(const char* name) {
        auto m = std::make_shared<Mesh>();
        m->name = name;
        m->SetVertices(std::move(v));
        m->SetNormals(std::move(n));
        m->SetUVs(std::move(uv));
        m->SetTriangles(std::move(t));
        m->RecalculateTangents();
        return m;
    }
};

/// A surface of revolution around y: rings of (radius, height, normal) from bottom to top.
struct RingPoint {
    float radius;
    float y;
    Vector2 normal;  ///< radial, vertical
    // Texture coordinate shared by the whole ring.
    float v;
};

// Appends to whatever the builder already holds, hence the base offset. Rings must run from bottom
// to top, or the faces turn inwards.
void Revolve(Builder& b, const std::vector<RingPoint>& rings, int segments) {
    uint32_t base = static_cast<uint32_t>(b.v.size());
    for (const auto& r : rings) {
        // The first column is repeated at the end with u = 1, so the last segment doesn't squeeze
        // the whole texture backwards. 24 segments give 25 vertices per ring.
        for (int s = 0; s <= segments; ++s) {
            float a = static_cast<float>(s) / segments * 2.0f * Mathf::PI;
            Vector3 dir(std::sin(a), 0.0f, std::cos(a));
            Vector3 p = dir * r.radius + Vector3(0.0f, r.y, 0.0f);
            Vector3 nrm = Vec3::Normalize(dir * r.normal.x + Vector3(0.0f, r.normal.y, 0.0f));
            b.Add(p, nrm, Vector2(static_cast<float>(s) / segments, r.v));
        }
    }
    uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        for (int s = 0; s < segments; ++s) {
            // With 3 segments the stride is 4, so from base 0, ring 1 and segment 2 give a = 6 and
            // c = 10, and the quad 6, 7, 11, 10.
            uint32_t a = base + static_cast<uint32_t>(i) * stride + s;
            uint32_t c = a + stride;
            // Seen from outside, the angle grows to the left: this order winds clockwise.
            b.Quad(a, a + 1, c + 1, c);
        }
    }
}

// Has its own rim vertices instead of sharing those of the side, because its normals point along y
// and the edge must stay hard.
void Cap(Builder& b, float radius, float y, bool top, int segments) {
    Vector3 normal = top ? Vec3::up : Vec3::down;
    uint32_t centre = b.Add(Vector3(0.0f, y, 0.0f), normal, Vector2(0.5f));
    uint32_t first = static_cast<uint32_t>(b.v.size());
    for (int s = 0; s <= segments; ++s) {
        float a = static_cast<float>(s) / segments * 2.0f * Mathf::PI;
        b.Add(Vector3(std::sin(a) * radius, y, std::cos(a) * radius), normal,
              Vector2(0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f));
    }
    for (int s = 0; s < segments; ++s) {
        uint32_t a = first + s, c = a + 1;
        // Growing angles run clockwise seen from above, so the bottom swaps the two rim vertices
        // to face down.
        if (top)
            b.t.insert(b.t.end(), {centre, a, c});
        else
            b.t.insert(b.t.end(), {centre, c, a});
    }
}

}  // namespace

std::shared_ptr<Mesh> Box(const Vector3& size) {
    Builder b;
    Vector3 h = size * 0.5f;
    // Each face: normal, and two axes (u right, v up) seen from outside.
    struct Face {
        Vector3 n, u, v;
    };
    const Face faces[6] = {
        {Vec3::forward, Vec3::left, Vec3::up},  {Vec3::back, Vec3::right, Vec3::up},
        {Vec3::right, Vec3::forward, Vec3::up}, {Vec3::left, Vec3::back, Vec3::up},
        {Vec3::up, Vec3::right, Vec3::forward}, {Vec3::down, Vec3::right, Vec3::back},
    };
    for (const auto& f : faces) {
        // Multiplying by h picks the half extent along each axis. For size (2, 4, 6) the right
        // face has c = (1, 0, 0), u = (0, 0, 3) and v = (0, 2, 0).
        Vector3 c = f.n * h, u = f.u * h, v = f.v * h;
        uint32_t a = b.Add(c - u - v, f.n, {0, 0});
        uint32_t bb = b.Add(c - u + v, f.n, {0, 1});
        uint32_t cc = b.Add(c + u + v, f.n, {1, 1});
        uint32_t d = b.Add(c + u - v, f.n, {1, 0});
        b.Quad(a, bb, cc, d);
    }
    return b.Finish("Box");
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments) {
    // Three sides are the least that enclose a volume, and Revolve and Cap divide by this number.
    segments = std::max(segments, 3);
    Builder b;
    float h = height * 0.5f;
    Revolve(b, {{radius, -h, {1, 0}, 0}, {radius, h, {1, 0}, 1}}, segments);
    Cap(b, radius, h, true, segments);
    Cap(b, radius, -h, false, segments);
    return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b;
    std::vector<RingPoint> pts;
    for (int r = 0; r <= rings; ++r) {
        // Runs from -90 to 90 degrees; with 16 rings, r = 8 is the equator. Each pole is a full
        // ring of nearly zero radius, so its vertices can carry different u values.
        float a = -Mathf::PI / 2 + Mathf::PI * r / rings;
        pts.push_back({std::cos(a) * radius,
                       std::sin(a) * radius,
                       {std::cos(a), std::sin(a)},
                       static_cast<float>(r) / rings});
    }
    Revolve(b, pts, segments);
    return b.Finish("Sphere");
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    height = std::max(height, radius * 2.0f);
    Builder b;
    // Height of the hemisphere centres above and below the origin: 0.5 for height 2 and radius
    // 0.5. The clamp above keeps it from going negative, and at 0 the shape is a sphere.
    float half = height * 0.5f - radius;
    const int cap = 8;
    std::vector<RingPoint> pts;
    for (int r = 0; r <= cap; ++r) {
        float a = -Mathf::PI / 2 + Mathf::PI / 2 * r / cap;
        pts.push_back(
            {std::cos(a) * radius, -half + std::sin(a) * radius, {std::cos(a), std::sin(a)}, 0});
    }
    // The equator appears in both loops, at -half and at +half, and the band between those two
    // rings is the straight side.
    for (int r = 0; r <= cap; ++r) {
        float a = Mathf::PI / 2 * r / cap;
        pts.push_back(
            {std::cos(a) * radius, half + std::sin(a) * radius, {std::cos(a), std::sin(a)}, 0});
    }
    for (auto& p : pts)
        p.v = (p.y + height * 0.5f) / height;
    Revolve(b, pts, segments);
    return b.Finish("Capsule");
}

std::shared_ptr<Mesh> Plane(float width, float length, int cellsX, int cellsZ, Vector2 uvTiles) {
    cellsX = std::max(cellsX, 1);
    cellsZ = std::max(cellsZ, 1);
    Builder b;
    for (int z = 0; z <= cellsZ; ++z) {
        for (int x = 0; x <= cellsX; ++x) {
            float fx = static_cast<float>(x) / cellsX, fz = static_cast<float>(z) / cellsZ;
            b.Add(Vector3((fx - 0.5f) * width, 0.0f, (fz - 0.5f) * length), Vec3::up,
                  Vector2(fx * uvTiles.x, fz * uvTiles.y));
        }
    }
    uint32_t stride = static_cast<uint32_t>(cellsX + 1);
    for (int z = 0; z < cellsZ; ++z) {
        for (int x = 0; x < cellsX; ++x) {
            // With 2 cells along x the stride is 3, so the cell at x = 0, z = 1 has a = 3 and the
            // quad 3, 6, 7, 4.
            uint32_t a = z * stride + x;
            b.Quad(a, a + stride, a + stride + 1, a + 1);
        }
    }
    return b.Finish("Plane");
}

std::shared_ptr<Mesh> Quad(float width, float height) {
    Builder b;
    float w = width * 0.5f, h = height * 0.5f;
    uint32_t a = b.Add({-w, -h, 0}, Vec3::back, {0, 0});
    uint32_t c = b.Add({-w, h, 0}, Vec3::back, {0, 1});
    uint32_t d = b.Add({w, h, 0}, Vec3::back, {1, 1});
    uint32_t e = b.Add({w, -h, 0}, Vec3::back, {1, 0});
    b.Quad(a, c, d, e);
    return b.Finish("Quad");
}

std::shared_ptr<Mesh> Strip(const std::vector<Vector3>& path, float width, bool closed,
                            float uvLength, float lift, const Vector3& up) {
    Builder b;
    size_t n = path.size();
    // Too short a path gives an empty mesh, not a null pointer.
    if (n < 2) return b.Finish("Strip");
    if (uvLength <= 0.0f) uvLength = 1.0f;
    float along = 0.0f;
    // A closed path visits its first point twice. The second pair carries the full length in v, so
    // the texture runs on over the join: a square with sides of 10 ends at along = 40.
    size_t count = closed ? n + 1 : n;
    for (size_t i = 0; i < count; ++i) {
        size_t k = i % n;
        const Vector3& p = path[k];
        // The direction at a point runs from its previous to its next neighbour, which averages
        // the bend at a corner. The ends of an open path use the point itself in place of the
        // neighbour they lack.
        Vector3 prev = (k > 0) ? path[k - 1] : (closed ? path[n - 1] : p);
        Vector3 next = (k + 1 < n) ? path[k + 1] : (closed ? path[0] : p);
        Vector3 dir = Vec3::Normalize(next - prev);
        // Both neighbours can be the same point, as on a closed path of two points.
        if (dir == Vector3(0.0f)) dir = Vec3::forward;
        // Right of the direction of travel in a left-handed, y-up world.
        Vector3 right = Vec3::Normalize(glm::cross(up, dir));
        if (i > 0) along += Vec3::Distance(path[(i - 1) % n], p);
        Vector3 base = p + up * lift;
        b.Add(base - right * (width * 0.5f), up, Vector2(0.0f, along / uvLength));
        b.Add(base + right * (width * 0.5f), up, Vector2(1.0f, along / uvLength));
    }
    for (uint32_t i = 0; i + 1 < count; ++i) {
        // Point i owns vertices 2i on the left and 2i + 1 on the right, so i = 1 gives the quad 2,
        // 4, 5, 3.
        uint32_t l0 = i * 2, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
        b.Quad(l0, l1, r1, r0);
    }
    return b.Finish("Strip");
}

}  // namespace MeshBuilder
}  // namespace engine
