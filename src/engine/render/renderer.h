#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/bounds.h"

namespace engine {

class Material;
class Mesh;

/// Base of everything drawn with materials. `sharedMaterials` are the materials as assigned
/// (possibly shared with other renderers); `material()` and `materials()` give this renderer its
/// own copies on first use, named "<name> (Instance)", so edits stay on this renderer.
class Renderer : public Component {
  public:
    Renderer() = default;
    /// A copy shares the original's materials until it asks for its own instances.
    Renderer(const Renderer& other);

    /// This renderer's own instance of its first material (made on first call); null without
    /// materials.
    std::shared_ptr<Material> material();
    /// Replaces the first material.
    void SetMaterial(std::shared_ptr<Material> m);
    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> m) { SetMaterial(std::move(m)); }
    /// Instances of every material (made on first call).
    std::vector<std::shared_ptr<Material>> materials();
    void SetMaterials(std::vector<std::shared_ptr<Material>> list);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> list) {
        SetMaterials(std::move(list));
    }

    bool castShadows = true;
    bool receiveShadows = true;
    /// Light probes are not used by this engine; kept so scene code can switch them off.
    bool useLightProbes = true;
    /// True when a camera drew it in the last frame.
    bool isVisible() const { return visible_; }

    /// World-space box (empty when nothing is drawn).
    virtual Bounds bounds() const = 0;
    /// The mesh drawn this frame (null when nothing), for the renderer's use.
    virtual const Mesh* RenderMesh() const = 0;
    /// The mesh to draw for a camera at `eye` (a coarser level of detail far away); the same
    /// as `RenderMesh` unless the renderer has levels. A camera with wider pixels counts the
    /// distance `distanceScale` times as far.
    virtual const Mesh* RenderMeshAt(const Vector3& eye, float distanceScale = 1.0f) const {
        (void)eye;
        (void)distanceScale;
        return RenderMesh();
    }
    /// Brings generated geometry up to date before a camera looks at it.
    virtual void PrepareForRender() {}

  private:
    friend class RenderSystem;
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> instanced_;
    bool visible_ = false;
};

/// A coarser mesh of a `MeshFilter`, drawn from `distance` metres on.
struct MeshLod {
    float distance = 0.0f;
    std::shared_ptr<Mesh> mesh;
};

/// Holds the mesh a `MeshRenderer` on the same object draws.
class MeshFilter final : public Component {
    ENGINE_COMPONENT(MeshFilter)
  public:
    /// The mesh (shared: copies of the object draw the same mesh until given another).
    std::shared_ptr<Mesh> mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }
    std::shared_ptr<Mesh> sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }

    /// Levels of detail: coarser meshes by growing distance from the camera to the
    /// renderer's box (sorted here). Each should cover the mesh's surface; the box stays the
    /// mesh's own.
    void SetLods(std::vector<MeshLod> lods);
    const std::vector<MeshLod>& lods() const { return lods_; }
    /// The mesh for a camera `distance` metres from the box.
    const Mesh* MeshAt(float distance) const;

  private:
    std::shared_ptr<Mesh> mesh_;
    std::vector<MeshLod> lods_;
};

/// Draws the `MeshFilter` mesh of its object with its materials (material i draws sub-mesh i;
/// extra materials draw the last sub-mesh again).
class MeshRenderer final : public Renderer {
    ENGINE_COMPONENT(MeshRenderer)
  public:
    Bounds bounds() const override;
    const Mesh* RenderMesh() const override;
    const Mesh* RenderMeshAt(const Vector3& eye, float distanceScale = 1.0f) const override;
};

}  // namespace engine
