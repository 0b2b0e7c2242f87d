/*
 * Lays tyre marks as a chain of quads in one shared mesh. `AddSkidMark` stores a point in the
 * ring, links it to the previous point by index and has `UpdateSkidmarksMesh` write the quad
 * between them into the vertex arrays. `LateUpdate` then uploads those arrays once, however many
 * wheels added points that frame. Each wheel keeps the index it gets back and passes it in again
 * to continue its strip.
 */
#include "vehicles/skidmark.h"

#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace vehicles {

using namespace engine;

void Skidmark::Start() {
    EnsureAllocated();
    auto* filter = gameObject()->GetComponent<MeshFilter>();
    if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
    auto* renderer = gameObject()->GetComponent<MeshRenderer>();
    if (!renderer) renderer = gameObject()->AddComponent<MeshRenderer>();
    marksMesh_ = std::make_shared<Mesh>();
    marksMesh_->name = "Skidmarks";
    marksMesh_->MarkDynamic();
    filter->SetMesh(marksMesh_);
    renderer->castShadows = false;
    renderer->receiveShadows = false;
    renderer->useLightProbes = false;
    if (skidmarksMaterial) renderer->SetSharedMaterial(skidmarksMaterial);
}

// Called from both `Start` and `AddSkidMark`, so a wheel may lay marks before this component has
// started; the check keeps those marks when `Start` runs later.
void Skidmark::EnsureAllocated() {
    if (!skidmarks_.empty()) return;
    skidmarks_.assign(MAX_MARKS, MarkSection{});
    AllocateMeshArrays();
}

void Skidmark::AllocateMeshArrays() {
    // Each slot has a fixed range of 4 vertices and 6 indices, 4096 and 6144 in all. Unused slots
    // have all indices 0, which makes triangles without area that draw nothing.
    vertices_.assign(MAX_MARKS * 4, Vector3(0.0f));
    normals_.assign(MAX_MARKS * 4, Vector3(0.0f));
    tangents_.assign(MAX_MARKS * 4, Vector4(0.0f));
    colors_.assign(MAX_MARKS * 4, Color(0.0f));
    uvs_.assign(MAX_MARKS * 4, Vector2(0.0f));
    triangles_.assign(MAX_MARKS * 6, 0u);
}

int Skidmark::AddSkidMark(Vector3 pos, Vector3 normal, float intensity, int lastIndex) {
    return AddSkidMark(pos, normal, intensity, lastIndex, -1.0f);
}

int Skidmark::AddSkidMark(Vector3 pos, Vector3 normal, float intensity, int lastIndex,
                          float width) {
    EnsureAllocated();
    // Below zero: the classic strip of `MARK_WIDTH`, darkness as given from the first point.
    const bool tread = width > 0.0f;
    if (!tread) width = MARK_WIDTH;
    if (intensity > 1.0f) intensity = 1.0f;
    // A negative intensity ends the strip; so does a NaN, which would otherwise poison the mesh.
    if (!(intensity >= 0.0f)) return -1;
    if (lastIndex >= MAX_MARKS) lastIndex = -1;
    // Too close to the last point: the caller keeps the same index, and the strip grows once the
    // wheel has moved far enough. A point 0.9 m on gives about 0.81, below 1, and is skipped.
    if (lastIndex >= 0 && Vec3::SqrMagnitude(pos - skidmarks_[lastIndex].Pos) < MIN_SQR_DISTANCE)
        return lastIndex;

    MarkSection& c = skidmarks_[markIndex_];
    c.Pos = pos + normal * GROUND_OFFSET;
    c.Normal = normal;
    c.LastIndex = lastIndex < 0 ? -1 : lastIndex;
    // The cast cuts off the fraction: 0.5 becomes 127.
    c.Intensity = tread && c.LastIndex == -1 ? 0 : static_cast<uint8_t>(intensity * 255.0f);

    if (c.LastIndex != -1) {
        MarkSection& p = skidmarks_[c.LastIndex];
        // Travel along +z over ground with normal +y gives a side of -x, so `Posl` lies at -x and
        // `Posr` at +x, each half the width from the centre.
        Vector3 side = Vec3::Normalize(Vec3::Cross(c.Pos - p.Pos, normal));
        Vector3 half = side * (width * 0.5f);
        c.Posl = c.Pos + half;
        c.Posr = c.Pos - half;
        c.Tangent = Vector4(side, 1.0f);
        // A strip's first point only learns its sideways direction from the second.
        if (p.LastIndex == -1) {
            p.Tangent = c.Tangent;
            p.Posl = p.Pos + half;
            p.Posr = p.Pos - half;
        }
    }
    UpdateSkidmarksMesh(markIndex_);
    int added = markIndex_;
    // After slot 1023 comes slot 0, and from then on each new point replaces the oldest one.
    markIndex_ = (markIndex_ + 1) % MAX_MARKS;
    return added;
}

void Skidmark::UpdateSkidmarksMesh(int slot) {
    const MarkSection& c = skidmarks_[slot];
    // A strip start draws nothing; whatever quad the slot held before stays.
    if (c.LastIndex == -1) return;
    const MarkSection& p = skidmarks_[c.LastIndex];
    const int v = slot * 4;
    vertices_[v + 0] = p.Posl;
    vertices_[v + 1] = p.Posr;
    vertices_[v + 2] = c.Posl;
    vertices_[v + 3] = c.Posr;
    normals_[v + 0] = normals_[v + 1] = p.Normal;
    normals_[v + 2] = normals_[v + 3] = c.Normal;
    tangents_[v + 0] = tangents_[v + 1] = p.Tangent;
    tangents_[v + 2] = tangents_[v + 3] = c.Tangent;
    // The colour stays black and alpha carries the darkness, so a quad blends from the previous
    // point's darkness to this one's.
    colors_[v + 0] = colors_[v + 1] = Color(0, 0, 0, p.Intensity / 255.0f);
    colors_[v + 2] = colors_[v + 3] = Color(0, 0, 0, c.Intensity / 255.0f);
    uvs_[v + 0] = Vector2(0, 0);
    uvs_[v + 1] = Vector2(1, 0);
    uvs_[v + 2] = Vector2(0, 1);
    uvs_[v + 3] = Vector2(1, 1);
    const int t = slot * 6;
    const uint32_t b = static_cast<uint32_t>(v);
    // Two triangles with the same winding that share the edge between vertices 1 and 2; slot 2
    // gets 8, 10, 9 and 10, 11, 9.
    triangles_[t + 0] = b;
    triangles_[t + 1] = b + 2;
    triangles_[t + 2] = b + 1;
    triangles_[t + 3] = b + 2;
    triangles_[t + 4] = b + 3;
    triangles_[t + 5] = b + 1;
    updated_ = true;
}

void Skidmark::ClearSkidmarks() {
    if (marksMesh_) marksMesh_->Clear();
    // The next mark uploads the fresh arrays; until then the mesh stays empty.
    AllocateMeshArrays();
}

void Skidmark::LateUpdate() {
    // Without a mesh the flag stays set, so marks laid before `Start` are uploaded in the first
    // `LateUpdate` after it.
    if (!updated_ || !marksMesh_) return;
    updated_ = false;
    marksMesh_->SetVertices(vertices_);
    marksMesh_->SetNormals(normals_);
    marksMesh_->SetTangents(tangents_);
    marksMesh_->SetTriangles(triangles_);
    marksMesh_->SetColors(colors_);
    marksMesh_->SetUVs(uvs_);
    if (!haveSetBounds_) {
        // Marks spread over the whole track; one huge box spares a bounds pass per frame.
        marksMesh_->SetBounds(Bounds(Vector3(0.0f), Vector3(10000.0f)));
        haveSetBounds_ = true;
    }
    if (auto* filter = gameObject()->GetComponent<MeshFilter>()) filter->SetMesh(marksMesh_);
    ++uploadCount_;
}

}  // namespace vehicles
