#pragma once

#include <memory>

#include "engine/core/component.h"

namespace engine {

class Material;

/// A camera's own sky, used instead of the scene's when the camera clears to the skybox.
class Skybox final : public Component {
    ENGINE_COMPONENT(Skybox)
  public:
    std::shared_ptr<Material> material;
};

}  // namespace engine
