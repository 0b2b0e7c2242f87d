#include "content/mesh/static_batch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "content/mesh/mesh_objects.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace content {

using namespace engine;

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

void StaticBatch::Add(const MeshData& piece, const std::shared_ptr<Material>& material,
                      const Vector3& anchor) {
    if (piece.empty()) return;
    const auto merged = material ? MergedFor(*material) : nullptr;
    const size_t index = MaterialIndex(merged ? merged : material);
    const int cx = static_cast<int>(std::floor(anchor.x / cellSize_));
    const int cz = static_cast<int>(std::floor(anchor.z / cellSize_));
    MeshData& group = groups_[{cx, cz, index}];
    group.Append(piece);
    if (merged) {
        Color c = material->color();
        c.a = 1.0f;
        auto& colours = colours_[{cx, cz, index}];
        colours.resize(group.positions.size(), c);
    }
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
        MeshData& out = groups_[{cx, cz, index}];
        auto& map = remap[{cx, cz}];
        if (map.empty()) map.assign(mesh.positions.size(), UINT32_MAX);
        for (uint32_t v : tri) {
            if (map[v] == UINT32_MAX)
                map[v] = out.Vertex(mesh.positions[v], normals ? mesh.normals[v] : Vec3::up,
                                    uvs ? mesh.uvs[v] : Vector2(0.0f));
            out.indices.push_back(map[v]);
        }
    }
    if (!merged) return;
    Color c = material->color();
    c.a = 1.0f;
    for (const auto& [cell, map] : remap)
        colours_[{cell.first, cell.second, index}].resize(
            groups_[{cell.first, cell.second, index}].positions.size(), c);
}

std::vector<GameObject*> StaticBatch::Build(const std::string& name, Transform* parent) {
    std::vector<GameObject*> out;
    for (const auto& [key, mesh] : groups_) {
        const auto& [cx, cz, index] = key;
        out.push_back(MeshObject(name + " " + std::to_string(cx) + "," + std::to_string(cz), parent,
                                 mesh, materials_[index]));
        if (auto it = colours_.find(key); it != colours_.end())
            out.back()->GetComponent<MeshFilter>()->mesh()->SetColors(std::move(it->second));
    }
    groups_.clear();
    colours_.clear();
    materials_.clear();
    return out;
}

}  // namespace content
