/*
 * Keeps the engine-wide quality values and puts the scene's light, fog and sky values back to
 * their defaults. Choosing a level overwrites a group of shared static fields, which the render
 * system reads while it draws, so a value changed by hand lasts only until the next level is
 * chosen.
 */
#include "engine/render/quality_settings.h"

#include <algorithm>

#include "engine/render/material.h"
#include "engine/render/render_settings.h"

namespace engine {

// The order matches the level numbers that SetQualityLevel switches on, so both must change
// together.
const std::vector<std::string>& QualitySettings::names() {
    static const std::vector<std::string> n = {"Low", "Medium", "High"};
    return n;
}

void QualitySettings::SetQualityLevel(int index, bool) {
    // An index of 7 becomes 2 and lands in the default branch; -3 becomes 0.
    level_ = std::clamp(index, 0, 2);
    switch (level_) {
        case 0:
            shadows = ShadowQuality::Disable;
            shadowResolution = 512;
            shadowDistance = 60.0f;
            globalTextureMipmapLimit = 1;
            pixelLightCount = 1;
            break;
        case 1:
            shadows = ShadowQuality::HardOnly;
            shadowResolution = 1024;
            shadowDistance = 90.0f;
            globalTextureMipmapLimit = 0;
            pixelLightCount = 2;
            break;
        default:
            shadows = ShadowQuality::All;
            shadowResolution = 2048;
            shadowDistance = 120.0f;
            globalTextureMipmapLimit = 0;
            pixelLightCount = 4;
            break;
    }
}

// Repeats the initial values written in the header; change both together, or a reset scene will
// differ from a fresh start.
void RenderSettings::Reset() {
    fog = false;
    fogMode = FogMode::ExponentialSquared;
    fogColor = Color(0.62f, 0.7f, 0.8f, 1.0f);
    fogDensity = 0.006f;
    fogStartDistance = 30.0f;
    fogEndDistance = 400.0f;
    ambientSkyColor = Color(0.42f, 0.47f, 0.56f, 1.0f);
    ambientGroundColor = Color(0.26f, 0.24f, 0.21f, 1.0f);
    ambientIntensity = 1.0f;
    skybox.reset();
}

}  // namespace engine
