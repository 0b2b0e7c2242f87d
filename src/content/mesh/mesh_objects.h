#pragma once

#include <functional>
#include <memory>
#include <string>

#include "content/mesh/mesh_data.h"
#include "engine/core/core.h"

namespace engine {
class Material;
class Mesh;
}  // namespace engine

namespace content {

/// An engine mesh made from plain arrays.
std::shared_ptr<engine::Mesh> ToMesh(const MeshData& data);
/// Makes the same arrays every time it is called.
using MeshDataMaker = std::function<MeshData()>;
/// Makes the colours of a deferred mesh's vertices, one per vertex.
using ColourMaker = std::function<std::vector<engine::Color>()>;
/// The mesh `ToMesh` makes of `make()`'s arrays, deferred: it keeps only its bounds and counts
/// (from `first`, what `make` gives, which is let go of) and makes the arrays again when they
/// are first read, so a run that never draws it never holds them. `colours`, when given, makes
/// the vertex colours along with them.
std::shared_ptr<engine::Mesh> DeferredMesh(MeshData first, MeshDataMaker make,
                                           ColourMaker colours = {});
/// The same for a mesh whose bounds (`lo` .. `hi`) and counts are known without making it.
std::shared_ptr<engine::Mesh> DeferredMesh(const engine::Vector3& lo, const engine::Vector3& hi,
                                           int vertices, uint32_t indices, MeshDataMaker make,
                                           ColourMaker colours = {});
/// A lit material of one colour ("Standard" unless another shader is named).
std::shared_ptr<engine::Material> ColourMaterial(const engine::Color& colour,
                                                 const std::string& shader = "Standard");
/// A child object that draws `data` with `material`.
engine::GameObject* MeshObject(const std::string& name, engine::Transform* parent,
                               const MeshData& data, std::shared_ptr<engine::Material> material);

}  // namespace content
