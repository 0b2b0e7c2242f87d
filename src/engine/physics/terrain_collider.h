#pragma once

#include <memory>

#include "engine/physics/collider.h"
#include "engine/physics/shape_field.h"
#include "engine/physics/terrain.h"

namespace engine {

/// The height field of a terrain as a static collider. It uses `terrainData` when set, otherwise
/// the data of the `Terrain` on the same object. Heights are read when the shape is built; after
/// editing them, assign a new data pointer (or toggle the collider) to rebuild.
class TerrainCollider final : public Collider {
    ENGINE_COMPONENT(TerrainCollider)
  public:
    ShapeField<std::shared_ptr<TerrainData>> terrainData;

    /// The data the shape is built from, or null.
    std::shared_ptr<TerrainData> EffectiveData() const;
    ColliderShape shapeType() const override { return ColliderShape::Terrain; }
};

}  // namespace engine
