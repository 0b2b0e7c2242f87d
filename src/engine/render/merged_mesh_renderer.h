#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/renderer.h"

namespace engine {

class Mesh;
class Transform;

/// Draws many small one-colour parts (a vehicle's bodywork, wheels and rider) as one mesh in its
/// object's space. `TakeParts` takes over the plain `MeshRenderer`s below a transform: their
/// shapes are kept here, coloured by their material's colour, and the parts stop drawing
/// themselves. Before each frame's cameras look, every part is placed by its current pose
/// relative to this object, so parts that move on their own (spinning wheels, the rider's
/// limbs) still move; a part whose object is inactive is left out. One draw per shader then
/// replaces one per part, in every camera and in the shadow map.
class MergedMeshRenderer final : public Renderer {
    ENGINE_COMPONENT(MergedMeshRenderer)
  public:
    MergedMeshRenderer() = default;
    /// A copy takes the original's parts (its links follow the copied hierarchy) and builds a
    /// mesh of its own.
    MergedMeshRenderer(const MergedMeshRenderer& other);

    /// Takes over every enabled `MeshRenderer` below `root` (inactive objects included) that
    /// draws one sub-mesh, without levels of detail, with one opaque "Standard" or "Unlit"
    /// material that has no texture, casts and receives shadows as this renderer does, and sits
    /// on an object with nothing else on it. Returns how many parts it took.
    int TakeParts(Transform* root);
    /// Parts taken so far.
    int partCount() const { return static_cast<int>(parts_.size()); }

    Bounds bounds() const override;
    const Mesh* RenderMesh() const override { return mesh_.get(); }
    /// Places the parts once per frame (again only when one moved, appeared or went).
    void PrepareForRender() override;

  private:
    /// The parts' shapes in their own space, shared by copies.
    struct Shapes {
        std::vector<Vector3> positions;
        std::vector<Vector3> normals;
        std::vector<Color> colors;
        /// Per part: first vertex, vertex count, first index, index count, shader group.
        struct Part {
            uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
            int group = 0;
        };
        std::vector<Part> parts;
        /// Indices into `positions` (already offset by the part's first vertex).
        std::vector<uint32_t> indices;
    };
    void Rebuild(bool indicesToo);

    std::shared_ptr<const Shapes> shapes_;
    std::vector<Ref<Transform>> parts_;
    std::shared_ptr<Mesh> mesh_;
    std::vector<Matrix4> poses_;
    std::vector<char> shown_;
    std::vector<Vector3> positions_;
    std::vector<Vector3> normals_;
    int builtFrame_ = -1;
};

}  // namespace engine
