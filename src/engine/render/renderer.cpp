#include "engine/render/renderer.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

Renderer::Renderer(const Renderer& other)
    : Component(other),
      castShadows(other.castShadows),
      receiveShadows(other.receiveShadows),
      useLightProbes(other.useLightProbes),
      materials_(other.materials_),
      // The copy must make its own instances: editing a ghost's material may never change the
      // racer it was copied from.
      instanced_(other.materials_.size(), false) {}

std::shared_ptr<Material> Renderer::material() {
    if (materials_.empty() || !materials_[0]) return nullptr;
    // Flags that do not match the list in length cannot be trusted slot by slot, so all slots
    // count as shared again. At worst a material is copied once more.
    if (instanced_.size() != materials_.size()) instanced_.assign(materials_.size(), false);
    if (!instanced_[0]) {
        auto copy = std::make_shared<Material>(*materials_[0]);
        // The suffix is added only once, so copying a material that is itself an instance does not
        // make the name grow.
        if (copy->name.find(" (Instance)") == std::string::npos) copy->name += " (Instance)";
        materials_[0] = copy;
        instanced_[0] = true;
    }
    return materials_[0];
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
    if (materials_.empty()) {
        materials_.push_back(std::move(m));
        instanced_.assign(1, false);
    } else {
        materials_[0] = std::move(m);
        if (instanced_.size() != materials_.size()) instanced_.assign(materials_.size(), false);
        instanced_[0] = false;
    }
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_[0];
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    if (instanced_.size() != materials_.size()) instanced_.assign(materials_.size(), false);
    for (size_t i = 0; i < materials_.size(); ++i) {
        // Null slots stay null and keep their place, because a material's index decides which
        // sub-mesh it draws.
        if (instanced_[i] || !materials_[i]) continue;
        auto copy = std::make_shared<Material>(*materials_[i]);
        if (copy->name.find(" (Instance)") == std::string::npos) copy->name += " (Instance)";
        materials_[i] = copy;
        instanced_[i] = true;
    }
    return materials_;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> list) {
    materials_ = std::move(list);
    instanced_.assign(materials_.size(), false);
}

const Mesh* MeshRenderer::RenderMesh() const {
    auto* filter = gameObject() ? gameObject()->GetComponent<MeshFilter>() : nullptr;
    return filter ? filter->mesh().get() : nullptr;
}

const Mesh* MeshRenderer::RenderMeshAt(const Vector3& eye, float distanceScale) const {
    auto* filter = gameObject() ? gameObject()->GetComponent<MeshFilter>() : nullptr;
    if (!filter) return nullptr;
    if (filter->lods().empty()) return filter->mesh().get();
    return filter->MeshAt(bounds().Distance(eye) * distanceScale);
}

void MeshFilter::SetLods(std::vector<MeshLod> lods) {
    // `MeshAt` stops at the first level that is too far away and returns a level's mesh unchecked,
    // so the list must be sorted and free of null meshes.
    std::erase_if(lods, [](const MeshLod& l) { return !l.mesh; });
    std::stable_sort(lods.begin(), lods.end(),
                     [](const MeshLod& a, const MeshLod& b) { return a.distance < b.distance; });
    lods_ = std::move(lods);
}

const Mesh* MeshFilter::MeshAt(float distance) const {
    const Mesh* m = mesh_.get();
    for (const auto& l : lods_) {
        // A level starts exactly at its distance. With levels at 50 and 120, 49 gives the full
        // mesh, 50 and 119 the first level, and 120 the second.
        if (distance < l.distance) break;
        m = l.mesh.get();
    }
    return m;
}

Bounds MeshRenderer::bounds() const {
    const Mesh* mesh = RenderMesh();
    if (!mesh) return Bounds(transform()->position(), Vector3(0.0f));
    return mesh->bounds().Transformed(transform()->localToWorldMatrix());
}

}  // namespace engine
