#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

enum class LightType { Directional };
enum class LightShadows { None, Hard, Soft };

/// The sun: a directional light shining along its object's forward axis. The first enabled
/// light lights the scene; with shadows on (and the quality allowing them) it casts a shadow map
/// around the drawing camera.
class Light final : public Component {
    ENGINE_COMPONENT(Light)
  public:
    LightType type = LightType::Directional;
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    /// Multiplier of `color`, 0..8.
    float intensity = 1.0f;
    LightShadows shadows = LightShadows::Soft;
    /// 0..1, how dark full shadow is.
    float shadowStrength = 0.8f;
    /// Depth offset against shadow acne, in shadow-map texels.
    float shadowBias = 1.5f;
    /// Layers whose renderers this light lights and shadows.
    int cullingMask = -1;
};

}  // namespace engine
