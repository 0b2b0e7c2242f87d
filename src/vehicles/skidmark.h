#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class Material;
class Mesh;
}  // namespace engine

namespace vehicles {

/// One point of a tyre mark strip; slot i of the ring owns the quad from its previous point to
/// itself.
struct MarkSection {
    /// Mark point lifted off the ground by `Skidmark::GROUND_OFFSET`, world metres.
    engine::Vector3 Pos{0.0f};
    /// Ground normal.
    engine::Vector3 Normal{0.0f};
    /// Side direction of the strip, w = 1.
    engine::Vector4 Tangent{0.0f};
    /// Left and right edge points.
    engine::Vector3 Posl{0.0f};
    engine::Vector3 Posr{0.0f};
    /// Darkness 0..255.
    uint8_t Intensity = 0;
    /// Previous section of the same strip, -1 for a strip start.
    int LastIndex = 0;
};

/// The scene's tyre marks: one dynamic mesh for every wheel, fed point by point by sliding
/// wheels. Points live in a ring of `MAX_MARKS` sections, so the oldest marks are overwritten
/// as new ones are laid. The mesh is uploaded at most once per frame, after all updates.
class Skidmark : public engine::Component {
    ENGINE_COMPONENT(Skidmark)
  public:
    static constexpr int MAX_MARKS = 1024;
    /// Strip width, metres.
    static constexpr float MARK_WIDTH = 0.35f;
    /// Lift of each point along the ground normal, metres.
    static constexpr float GROUND_OFFSET = 0.02f;
    /// Shortest spacing of the points of one strip, metres, and its square.
    static constexpr float MIN_DISTANCE = 1.0f;
    static constexpr float MIN_SQR_DISTANCE = MIN_DISTANCE * MIN_DISTANCE;

    /// Drawn with this; set by the scene.
    std::shared_ptr<engine::Material> skidmarksMaterial;

    /// Adds a point after section `lastIndex` (-1 starts a new strip) with darkness
    /// `intensity` 0..1 (above 1 counts as 1). Returns the index to pass next time: the new
    /// section, `lastIndex` when the point is under 1 m from the previous one, or -1 (nothing
    /// added) for a negative intensity.
    int AddSkidMark(engine::Vector3 pos, engine::Vector3 normal, float intensity, int lastIndex);
    /// The same with the strip `width` metres wide (a tyre's tread rather than `MARK_WIDTH`).
    /// A strip's first point is laid clear, so every mark fades in from where it starts.
    int AddSkidMark(engine::Vector3 pos, engine::Vector3 normal, float intensity, int lastIndex,
                    float width);
    /// Removes every mark from the mesh (the ring keeps its sections and write position).
    void ClearSkidmarks();

    void Start() override;
    void LateUpdate() override;

    // Read access for tests and tools.
    int markIndex() const { return markIndex_; }
    const std::vector<MarkSection>& skidmarks() const { return skidmarks_; }
    const std::vector<engine::Vector3>& vertices() const { return vertices_; }
    const std::vector<engine::Color>& colors() const { return colors_; }
    const std::vector<uint32_t>& triangles() const { return triangles_; }
    /// Mesh uploads so far (at most one per frame).
    int uploadCount() const { return uploadCount_; }
    const std::shared_ptr<engine::Mesh>& marksMesh() const { return marksMesh_; }

  private:
    void EnsureAllocated();
    void AllocateMeshArrays();
    void UpdateSkidmarksMesh(int slot);

    int markIndex_ = 0;
    std::vector<MarkSection> skidmarks_;
    std::shared_ptr<engine::Mesh> marksMesh_;
    std::vector<engine::Vector3> vertices_;
    std::vector<engine::Vector3> normals_;
    std::vector<engine::Vector4> tangents_;
    std::vector<engine::Color> colors_;
    std::vector<engine::Vector2> uvs_;
    std::vector<uint32_t> triangles_;
    bool updated_ = false;
    bool haveSetBounds_ = false;
    int uploadCount_ = 0;
};

}  // namespace vehicles
