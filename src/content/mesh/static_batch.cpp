/*
 * Collects still geometry into groups keyed by ground cell and material, then turns each group
 * into one object with a deferred mesh. Add stores a piece as a shape index plus a placement,
 * while AddSplit copies triangles straight into the groups' own arrays. Both first settle the
 * material, which may be swapped for a shared one with the colour moved to the vertices. Build
 * hands the collected data to closures that assemble the arrays on request, then empties the batch
 * for new pieces.
 */
#include "content/mesh/static_batch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "content/mesh/mesh_objects.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace content {

using namespace engine;

// Materials are matched by pointer, so two equal but separate materials get separate groups. The
// index is taken before push_back, which may invalidate the iterator; for a new material it equals
// the old size, which is where the material lands.
size_t StaticBatch::MaterialIndex(const std::shared_ptr<Material>& material) {
    auto it = std::find(materials_.begin(), materials_.end(), material);
    const auto index = static_cast<size_t>(it - materials_.begin());
    if (it == materials_.end()) materials_.push_back(material);
    return index;
}

std::shared_ptr<Material> StaticBatch::MergedFor(const Material& material) {
    if (!mergeColours_ || material.isTransparent() || material.mainTexture()) return nullptr;
    const bool unlit = material.shader() == ShaderKind::Unlit;
    if (!unlit && material.shader() != ShaderKind::Standard) return nullptr;
    auto& slot = unlit ? mergedUnlit_ : mergedStandard_;
    if (!slot) {
        slot = std::make_shared<Material>(unlit ? "Unlit" : "Standard");
        slot->name = "Merged colours";
    }
    return slot;
}

namespace {

/// The colour a merged piece of `material` carries in its vertices.
Color OpaqueColour(const Material& material) {
    Color c = material.color();
    c.a = 1.0f;
    return c;
}

template <class T>
uint64_t HashBytes(uint64_t h, const std::vector<T>& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(v.data());
    for (size_t i = 0; i < v.size() * sizeof(T); ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return (h ^ v.size()) * 1099511628211ull;
}

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    // An empty vector may have a null data pointer, which memcmp must not be given even for zero
    // bytes.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

uint32_t StaticBatch::ShapeIndex(const MeshData& piece) {
    uint64_t h = 14695981039346656037ull;
    h = HashBytes(h, piece.positions);
    h = HashBytes(h, piece.normals);
    h = HashBytes(h, piece.uvs);
    h = HashBytes(h, piece.indices);
    auto [from, to] = shapeIndex_.equal_range(h);
    // An equal hash only makes a candidate: the arrays are compared byte for byte, so a collision
    // adds a second shape under the same key instead of reusing the wrong one.
    for (auto it = from; it != to; ++it) {
        const MeshData& s = (*shapes_)[it->second];
        if (SameBytes(s.positions, piece.positions) && SameBytes(s.normals, piece.normals) &&
            SameBytes(s.uvs, piece.uvs) && SameBytes(s.indices, piece.indices))
            return it->second;
    }
    const auto index = static_cast<uint32_t>(shapes_->size());
    shapes_->push_back(piece);
    shapeIndex_.emplace(h, index);
    return index;
}

void StaticBatch::Add(const MeshData& piece, const Vector3& position, const Quaternion& rotation,
                      const Vector3& scale, const std::shared_ptr<Material>& material,
                      const Vector3& anchor) {
    if (piece.empty()) return;
    const auto merged = material ? MergedFor(*material) : nullptr;
    const size_t index = MaterialIndex(merged ? merged : material);
    // floor keeps the cells equally wide across zero: with a cell size of 50, an anchor at x = -10
    // gives -0.2 and cell -1, where a plain cast would put it in cell 0 together with x = 10.
    const int cx = static_cast<int>(std::floor(anchor.x / cellSize_));
    const int cz = static_cast<int>(std::floor(anchor.z / cellSize_));
    Group& group = groups_[{cx, cz, index}];
    group.placed.push_back(Placed{ShapeIndex(piece), position, rotation, scale,
                                  merged ? OpaqueColour(*material) : Color(1.0f)});
    group.coloured = group.coloured || merged;
}

void StaticBatch::AddSplit(const MeshData& mesh, const std::shared_ptr<Material>& material) {
    if (mesh.empty()) return;
    const auto merged = material ? MergedFor(*material) : nullptr;
    const size_t index = MaterialIndex(merged ? merged : material);
    // Per cell, where each of the mesh's vertices went (a vertex shared across a cell border
    // is copied into both).
    std::map<std::pair<int, int>, std::vector<uint32_t>> remap;
    const bool normals = mesh.normals.size() == mesh.positions.size();
    const bool uvs = mesh.uvs.size() == mesh.positions.size();
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t tri[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
        const Vector3 centre =
            (mesh.positions[tri[0]] + mesh.positions[tri[1]] + mesh.positions[tri[2]]) / 3.0f;
        const int cx = static_cast<int>(std::floor(centre.x / cellSize_));
        const int cz = static_cast<int>(std::floor(centre.z / cellSize_));
        MeshData& out = groups_[{cx, cz, index}].split;
        auto& map = remap[{cx, cz}];
        // UINT32_MAX marks a vertex not yet copied into this cell, so triangles that share it
        // there reuse one copy. The table covers this call only; another mesh gets its own
        // vertices.
        if (map.empty()) map.assign(mesh.positions.size(), UINT32_MAX);
        for (uint32_t v : tri) {
            if (map[v] == UINT32_MAX)
                map[v] = out.Vertex(mesh.positions[v], normals ? mesh.normals[v] : Vec3::up,
                                    uvs ? mesh.uvs[v] : Vector2(0.0f));
            out.indices.push_back(map[v]);
        }
    }
    if (!merged) return;
    const Color c = OpaqueColour(*material);
    for (const auto& [cell, map] : remap) {
        Group& group = groups_[{cell.first, cell.second, index}];
        // resize fills only the vertices this call added: if the cell held 40 coloured ones and
        // now has 50, the last 10 get this colour and the first 40 keep theirs.
        group.splitColours.resize(group.split.positions.size(), c);
        group.coloured = true;
    }
}

std::vector<GameObject*> StaticBatch::Build(const std::string& name, Transform* parent) {
    std::vector<GameObject*> out;
    for (auto& [key, group] : groups_) {
        const auto& [cx, cz, index] = key;
        GameObject* go =
            GameObject::Create(name + " " + std::to_string(cx) + "," + std::to_string(cz), parent);
        auto split = std::make_shared<const MeshData>(std::move(group.split));
        auto placed = std::make_shared<const std::vector<Placed>>(std::move(group.placed));
        auto shapes = std::shared_ptr<const std::vector<MeshData>>(shapes_);
        auto make = [split, placed, shapes] {
            MeshData mesh = *split;
            for (const Placed& p : *placed) {
                MeshData piece = (*shapes)[p.shape];
                piece.Transform(p.position, p.rotation, p.scale);
                mesh.Append(piece);
            }
            return mesh;
        };
        ColourMaker colours;
        if (group.coloured)
            colours = [splitColours = std::make_shared<const std::vector<Color>>(
                           std::move(group.splitColours)),
                       placed, shapes] {
                // Must follow the order in `make`, split first and then the pieces as placed, or
                // colours land on the wrong vertices. With 4 split vertices and a 24-vertex shape
                // placed twice, this gives 4 + 24 + 24 = 52 colours.
                std::vector<Color> out = *splitColours;
                for (const Placed& p : *placed)
                    out.insert(out.end(), (*shapes)[p.shape].positions.size(), p.colour);
                return out;
            };
        // `make` is copied, not moved, because the same call also runs it for the sample and the
        // order of the arguments is not fixed.
        go->AddComponent<MeshFilter>()->SetMesh(DeferredMesh(make(), make, std::move(colours)));
        go->AddComponent<MeshRenderer>()->SetMaterial(materials_[index]);
        out.push_back(go);
    }
    groups_.clear();
    materials_.clear();
    // The closures of the built meshes still read the old list, so it is replaced and not cleared.
    shapes_ = std::make_shared<std::vector<MeshData>>();
    shapeIndex_.clear();
    return out;
}

}  // namespace content
