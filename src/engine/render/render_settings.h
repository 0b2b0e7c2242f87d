#pragma once

#include <memory>

#include "engine/core/math.h"

namespace engine {

class Material;

enum class FogMode { Linear, Exponential, ExponentialSquared };

/// Scene-wide lighting and atmosphere. Reset when a scene is loaded.
struct RenderSettings {
    static inline bool fog = false;
    static inline FogMode fogMode = FogMode::ExponentialSquared;
    static inline Color fogColor{0.62f, 0.7f, 0.8f, 1.0f};
    /// For the exponential modes, per metre.
    static inline float fogDensity = 0.006f;
    /// For the linear mode, metres from the camera.
    static inline float fogStartDistance = 30.0f;
    static inline float fogEndDistance = 400.0f;
    /// Ambient light from the sky above and the ground below.
    static inline Color ambientSkyColor{0.42f, 0.47f, 0.56f, 1.0f};
    static inline Color ambientGroundColor{0.26f, 0.24f, 0.21f, 1.0f};
    static inline float ambientIntensity = 1.0f;
    /// Sky drawn by cameras that clear to the skybox (null: a plain day sky).
    static inline std::shared_ptr<Material> skybox;

    /// Back to the defaults above.
    static void Reset();
};

}  // namespace engine
