#include "content/mesh/static_batch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "content/mesh/mesh_objects.h"
#include "engine/core/parallel_rows.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_system.h"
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

/// Which of the six axis directions a normal leans to most.
int FacingOf(const Vector3& n) {
    const Vector3 a = glm::abs(n);
    if (a.x >= a.y && a.x >= a.z) return n.x >= 0.0f ? 0 : 1;
    if (a.y >= a.z) return n.y >= 0.0f ? 2 : 3;
    return n.z >= 0.0f ? 4 : 5;
}

uint32_t PackColour(const Color& c) {
    auto byte = [](float v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

}  // namespace

MeshData ClusterVertices(const MeshData& mesh, float grid, const std::vector<Color>& colours,
                         std::vector<Color>* outColours) {
    const size_t n = mesh.positions.size();
    const bool normals = mesh.normals.size() == n;
    const bool uvs = mesh.uvs.size() == n;
    const bool coloured = colours.size() == n;
    // Points a float's rounding apart (the seam of a sphere) go to one cube: each is taken to
    // the millimetre first.
    const auto gridMm = std::max<int64_t>(1, std::llround(grid * 1000.0f));
    auto cellKey = [gridMm](const Vector3& p) {
        auto axis = [gridMm](float v) {
            const int64_t mm = std::llround(static_cast<double>(v) * 1000.0);
            const int64_t cube = mm >= 0 ? mm / gridMm : -((-mm + gridMm - 1) / gridMm);
            return static_cast<uint64_t>(cube) & 0x1fffff;
        };
        return axis(p.x) | axis(p.y) << 21 | axis(p.z) << 42;
    };
    // The cubes and the point each moves to.
    std::unordered_map<uint64_t, uint32_t> cubes;
    std::vector<Vector3> sums;
    std::vector<float> counts;
    std::vector<uint32_t> cubeOf(n);
    for (size_t i = 0; i < n; ++i) {
        auto [it, added] =
            cubes.try_emplace(cellKey(mesh.positions[i]), static_cast<uint32_t>(sums.size()));
        if (added) {
            sums.emplace_back(0.0f);
            counts.push_back(0.0f);
        }
        cubeOf[i] = it->second;
        sums[it->second] += mesh.positions[i];
        counts[it->second] += 1.0f;
    }
    // The vertices kept: one per cube, facing and colour.
    struct KeyHash {
        size_t operator()(const std::pair<uint64_t, uint32_t>& k) const {
            return std::hash<uint64_t>()(k.first * 1099511628211ull ^ k.second);
        }
    };
    std::unordered_map<std::pair<uint64_t, uint32_t>, uint32_t, KeyHash> kept;
    std::vector<uint32_t> remap(n);
    MeshData out;
    std::vector<Color> keptColours;
    for (size_t i = 0; i < n; ++i) {
        const Vector3 normal = normals ? mesh.normals[i] : Vec3::up;
        const uint64_t key = static_cast<uint64_t>(cubeOf[i]) << 3 | FacingOf(normal);
        auto [it, added] = kept.try_emplace({key, coloured ? PackColour(colours[i]) : 0u},
                                            static_cast<uint32_t>(out.positions.size()));
        if (added) {
            out.Vertex(sums[cubeOf[i]] / counts[cubeOf[i]], Vector3(0.0f),
                       uvs ? mesh.uvs[i] : Vector2(0.0f));
            if (coloured) keptColours.push_back(colours[i]);
        }
        remap[i] = it->second;
        out.normals[it->second] += normal;
    }
    for (Vector3& nn : out.normals)
        nn = glm::length(nn) > 1e-6f ? glm::normalize(nn) : Vec3::up;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a >= n || b >= n || c >= n) continue;
        // Folded where two corners share a cube: it covers nothing any more.
        if (cubeOf[a] == cubeOf[b] || cubeOf[b] == cubeOf[c] || cubeOf[a] == cubeOf[c]) continue;
        out.indices.insert(out.indices.end(), {remap[a], remap[b], remap[c]});
    }
    if (outColours) *outColours = std::move(keptColours);
    return out;
}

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
    // Each triangle goes to the cell of its centre, in the mesh's order.
    std::map<std::pair<int, int>, std::vector<size_t>> trianglesOf;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const Vector3 centre =
            (mesh.positions[mesh.indices[t]] + mesh.positions[mesh.indices[t + 1]] +
             mesh.positions[mesh.indices[t + 2]]) /
            3.0f;
        trianglesOf[{static_cast<int>(std::floor(centre.x / cellSize_)),
                     static_cast<int>(std::floor(centre.z / cellSize_))}]
            .push_back(t);
    }
    // Then cell by cell, where each of the mesh's vertices went in that cell (a vertex shared
    // across a cell border is copied into both); one map serves every cell, cleared of the
    // cell's own vertices after it.
    const bool normals = mesh.normals.size() == mesh.positions.size();
    const bool uvs = mesh.uvs.size() == mesh.positions.size();
    const Color c = merged ? OpaqueColour(*material) : Color();
    std::vector<uint32_t> map(mesh.positions.size(), UINT32_MAX);
    std::vector<uint32_t> used;
    for (const auto& [cell, triangles] : trianglesOf) {
        Group& group = groups_[{cell.first, cell.second, index}];
        MeshData& out = group.split;
        for (size_t t : triangles)
            for (size_t k = 0; k < 3; ++k) {
                const uint32_t v = mesh.indices[t + k];
                if (map[v] == UINT32_MAX) {
                    map[v] = out.Vertex(mesh.positions[v], normals ? mesh.normals[v] : Vec3::up,
                                        uvs ? mesh.uvs[v] : Vector2(0.0f));
                    used.push_back(v);
                }
                out.indices.push_back(map[v]);
            }
        for (uint32_t v : used)
            map[v] = UINT32_MAX;
        used.clear();
        if (!merged) continue;
        group.splitColours.resize(out.positions.size(), c);
        group.coloured = true;
    }
}

std::vector<GameObject*> StaticBatch::Build(const std::string& name, Transform* parent) {
    std::vector<GameObject*> out;
    // What one group draws: its mesh, made from the shapes when needed, and its coarser levels.
    struct Made {
        MeshDataMaker make;
        ColourMaker colours;
        struct Level {
            float distance = 0.0f;
            float grid = 0.0f;
            Vector3 lo{0.0f}, hi{0.0f};
            int vertices = 0;
            uint32_t indices = 0;
        };
        /// The mesh itself first, then the coarser levels kept.
        std::vector<Level> levels;
    };
    std::vector<Made> made;
    std::vector<size_t> materialOf;
    std::vector<std::pair<int, int>> cells;
    for (auto& [key, group] : groups_) {
        const auto& [cx, cz, index] = key;
        auto split = std::make_shared<const MeshData>(std::move(group.split));
        auto placed = std::make_shared<const std::vector<Placed>>(std::move(group.placed));
        auto shapes = std::shared_ptr<const std::vector<MeshData>>(shapes_);
        Made m;
        m.make = [split, placed, shapes] {
            MeshData mesh = *split;
            for (const Placed& p : *placed) {
                MeshData piece = (*shapes)[p.shape];
                piece.Transform(p.position, p.rotation, p.scale);
                mesh.Append(piece);
            }
            return mesh;
        };
        if (group.coloured)
            m.colours = [splitColours = std::make_shared<const std::vector<Color>>(
                             std::move(group.splitColours)),
                         placed, shapes] {
                std::vector<Color> out = *splitColours;
                for (const Placed& p : *placed)
                    out.insert(out.end(), (*shapes)[p.shape].positions.size(), p.colour);
                return out;
            };
        made.push_back(std::move(m));
        materialOf.push_back(index);
        cells.emplace_back(cx, cz);
    }
    // The levels' counts and bounds are worked out here, the groups side by side; their arrays
    // are made again when first drawn. Where nothing sees the frames (a headless race), the far
    // levels would never be drawn: each group's own mesh is only measured, on this thread, as
    // worker threads that allocate meshes get heaps of their own (peak memory for nothing).
    const bool seen = RenderSystem::FramesSeen();
    auto work = [&](int k) {
        Made& m = made[static_cast<size_t>(k)];
        auto measure = [&m](const MeshData& mesh, float distance, float grid) {
            Made::Level l;
            l.distance = distance;
            l.grid = grid;
            mesh.Bounds(&l.lo, &l.hi);
            l.vertices = static_cast<int>(mesh.positions.size());
            l.indices = static_cast<uint32_t>(mesh.indices.size());
            m.levels.push_back(l);
        };
        MeshData level = m.make();
        measure(level, 0.0f, 0.0f);
        if (!seen) return;
        std::vector<Color> colours = m.colours ? m.colours() : std::vector<Color>();
        for (float distance : kLevelDistances) {
            const float grid = distance * kLevelAngle;
            std::vector<Color> coarserColours;
            MeshData coarser = ClusterVertices(level, grid, colours, &coarserColours);
            if (coarser.indices.size() * 8 > level.indices.size() * 7) continue;
            measure(coarser, distance, grid);
            level = std::move(coarser);
            colours = std::move(coarserColours);
        }
    };
    if (seen)
        engine::ParallelRows(static_cast<int>(made.size()), work);
    else
        for (int k = 0; k < static_cast<int>(made.size()); ++k)
            work(k);
    for (size_t k = 0; k < made.size(); ++k) {
        Made& m = made[k];
        GameObject* go = GameObject::Create(
            name + " " + std::to_string(cells[k].first) + "," + std::to_string(cells[k].second),
            parent);
        auto* filter = go->AddComponent<MeshFilter>();
        const Made::Level& whole = m.levels.front();
        filter->SetMesh(
            DeferredMesh(whole.lo, whole.hi, whole.vertices, whole.indices, m.make, m.colours));
        std::vector<MeshLod> lods;
        // A level is the mesh gathered once per level up to it, in the same order.
        std::vector<float> grids;
        for (size_t i = 1; i < m.levels.size(); ++i) {
            const Made::Level& l = m.levels[i];
            grids.push_back(l.grid);
            auto state = std::make_shared<std::vector<Color>>();
            MeshDataMaker make = [make = m.make, colours = m.colours, grids, state] {
                MeshData level = make();
                std::vector<Color> c = colours ? colours() : std::vector<Color>();
                for (float grid : grids) {
                    std::vector<Color> next;
                    level = ClusterVertices(level, grid, c, &next);
                    c = std::move(next);
                }
                *state = std::move(c);
                return level;
            };
            // Made right after the arrays above, by the same call.
            ColourMaker colours;
            if (m.colours) colours = [state] { return std::move(*state); };
            lods.push_back({l.distance, DeferredMesh(l.lo, l.hi, l.vertices, l.indices,
                                                     std::move(make), std::move(colours))});
        }
        filter->SetLods(std::move(lods));
        go->AddComponent<MeshRenderer>()->SetMaterial(materials_[materialOf[k]]);
        out.push_back(go);
    }
    groups_.clear();
    materials_.clear();
    shapes_ = std::make_shared<std::vector<MeshData>>();
    shapeIndex_.clear();
    return out;
}

}  // namespace content
