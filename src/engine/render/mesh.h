#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/bounds.h"

namespace engine {

/// The arrays of a mesh, as a maker of a deferred mesh gives them.
struct MeshArrays {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
    std::vector<Color> colors;
    std::vector<Vector2> uv;
    /// One sub-mesh of all the triangles.
    std::vector<uint32_t> triangles;
};

/// Triangles with per-vertex positions, normals, tangents, colours and uvs. Triangles are
/// clockwise when seen from their front. The renderer uploads a mesh when first drawn and again
/// only after it changed (every setter bumps `version`). Shared by `shared_ptr`; the GPU copy
/// goes when the last owner lets go.
///
/// A deferred mesh (`CreateDeferred`) knows its bounds, vertex count and sub-meshes from the
/// start and makes its arrays the first time one is read (once, even when read from several
/// threads at once). It can let go of them again (`ReleaseArrays`: the renderer does once the
/// GPU holds them) and make the same arrays again when they are next read (after a lost GPU
/// context, say). Any setter makes it an ordinary mesh holding what it had.
class Mesh {
  public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;

    /// Makes the same arrays every time it is called.
    using Maker = std::function<MeshArrays()>;
    /// A mesh whose arrays `make` gives on first need, with one sub-mesh of all its triangles;
    /// `bounds`, `vertexCount` and `indexCount` must be those of what `make` gives.
    static std::shared_ptr<Mesh> CreateDeferred(Maker make, const Bounds& bounds, int vertexCount,
                                                uint32_t indexCount);
    /// True for a deferred mesh that can make its arrays again.
    bool isDeferred() const { return maker_ != nullptr; }
    /// True while the arrays are held (always for an ordinary mesh).
    bool hasArrays() const { return !maker_ || made_.load(std::memory_order_acquire); }
    /// Lets go of a deferred mesh's arrays (nothing for an ordinary or dynamic mesh); they are
    /// made again when next read. References from the accessors are not to be kept past it.
    /// True when they were let go of.
    bool ReleaseArrays() const;

    std::string name;

    /// Marks the mesh as rewritten often (skidmarks, particles) so the GPU copy is streamed.
    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }

    const std::vector<Vector3>& vertices() const { return Made().vertices_; }
    const std::vector<Vector3>& normals() const { return Made().normals_; }
    /// xyz along +u, w = handedness (±1).
    const std::vector<Vector4>& tangents() const { return Made().tangents_; }
    const std::vector<Color>& colors() const { return Made().colors_; }
    const std::vector<Vector2>& uv() const { return Made().uv_; }
    /// Indices of every sub-mesh, one after another.
    const std::vector<uint32_t>& triangles() const { return Made().triangles_; }
    int vertexCount() const {
        return maker_ ? deferredVertices_ : static_cast<int>(vertices_.size());
    }
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    /// First index and index count of a sub-mesh within `triangles()`.
    struct SubMesh {
        uint32_t first = 0;
        uint32_t count = 0;
    };
    const std::vector<SubMesh>& subMeshes() const { return subMeshes_; }

    /// Setting positions keeps the other arrays; arrays whose length differs from the
    /// positions' are ignored when drawing (defaults are used instead).
    void SetVertices(std::vector<Vector3> v);
    void SetNormals(std::vector<Vector3> n);
    void SetTangents(std::vector<Vector4> t);
    void SetColors(std::vector<Color> c);
    void SetUVs(std::vector<Vector2> uv);
    /// Replaces all triangles by one sub-mesh; indices past the vertex count are dropped with
    /// their triangle when drawing.
    void SetTriangles(std::vector<uint32_t> indices);
    /// Replaces all triangles by several sub-meshes (one per material of a renderer).
    void SetSubMeshes(const std::vector<std::vector<uint32_t>>& subMeshes);
    /// Empties every array.
    void Clear();

    /// Local box around the vertices; kept as set by `SetBounds` until `RecalculateBounds`.
    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& b) {
        bounds_ = b;
        boundsFixed_ = true;
    }
    void RecalculateBounds();
    /// Smooth normals from the triangles (area-weighted).
    void RecalculateNormals();
    /// Tangents from the uvs and normals.
    void RecalculateTangents();

    /// Grows on every change; the renderer re-uploads when it differs from its copy's.
    uint64_t version() const { return version_; }
    /// Identity of the GPU copy.
    uint64_t gpuId() const { return gpuId_; }
    /// Triangle count over all sub-meshes.
    size_t triangleCount() const { return maker_ ? deferredIndices_ / 3 : triangles_.size() / 3; }

  private:
    void Changed() { ++version_; }
    /// The mesh with its arrays made.
    const Mesh& Made() const {
        if (maker_ && !made_.load(std::memory_order_acquire)) Make();
        return *this;
    }
    void Make() const;
    /// Before a change: the arrays made and the maker dropped.
    void Undefer();
    // Made on first need for a deferred mesh, hence mutable.
    mutable std::vector<Vector3> vertices_;
    mutable std::vector<Vector3> normals_;
    mutable std::vector<Vector4> tangents_;
    mutable std::vector<Color> colors_;
    mutable std::vector<Vector2> uv_;
    mutable std::vector<uint32_t> triangles_;
    std::shared_ptr<const Maker> maker_;
    mutable std::atomic<bool> made_{false};
    mutable std::mutex makeLock_;
    int deferredVertices_ = 0;
    uint32_t deferredIndices_ = 0;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
    bool boundsFixed_ = false;
    bool dynamic_ = false;
    uint64_t version_ = 1;
    uint64_t gpuId_ = 0;
};

/// Builders of the shapes scenes are made of. All are centred on the origin unless said.
namespace MeshBuilder {
/// A box of `size` metres, 24 vertices with flat normals; uvs 0..1 per face.
std::shared_ptr<Mesh> Box(const Vector3& size = Vec3::one);
/// An upright cylinder (axis y) of `radius` and `height`, capped.
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
/// An upright capsule of total `height` (at least 2 × radius).
std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24);
/// A flat plane facing +y of `width` (x) by `length` (z), split into cells; uvs repeat
/// `uvTiles` times across.
std::shared_ptr<Mesh> Plane(float width = 10.0f, float length = 10.0f, int cellsX = 1,
                            int cellsZ = 1, Vector2 uvTiles = Vector2(1.0f));
/// A ribbon facing up along a path of points (a road, a kerb, a line): `width` metres across,
/// lifted by `lift`, u across (0 left … 1 right) and v along in metres / `uvLength`. With
/// `closed` the strip joins its end to its start.
std::shared_ptr<Mesh> Strip(const std::vector<Vector3>& path, float width, bool closed = false,
                            float uvLength = 1.0f, float lift = 0.0f, const Vector3& up = Vec3::up);
/// A quad in the x-y plane facing −z (towards a camera looking along +z), `width` by `height`.
std::shared_ptr<Mesh> Quad(float width = 1.0f, float height = 1.0f);
}  // namespace MeshBuilder

}  // namespace engine
