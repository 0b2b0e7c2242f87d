#pragma once

#include <string>
#include <vector>

namespace engine {

enum class ShadowQuality { Disable, HardOnly, All };

/// Graphics quality: levels "Low", "Medium", "High" (the default) and the settings they set.
/// The settings can also be changed one by one after choosing a level.
class QualitySettings {
  public:
    static const std::vector<std::string>& names();
    static int GetQualityLevel() { return level_; }
    /// Applies a level (clamped to 0..2). `applyExpensiveChanges` is accepted for callers that
    /// pass it; every change here is cheap and takes effect on the next frame.
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);

    static inline ShadowQuality shadows = ShadowQuality::All;
    /// Edge of the shadow map in texels.
    static inline int shadowResolution = 2048;
    /// Shadows are drawn this far from the camera, metres.
    static inline float shadowDistance = 120.0f;
    /// Textures are drawn at 1 / 2^limit of their size per side (0 full, 1 half, 2 quarter).
    static inline int globalTextureMipmapLimit = 0;
    /// Per-pixel lights; 0 draws surfaces with ambient light only (reflection passes).
    static inline int pixelLightCount = 4;
    /// Things whose box looks smaller than this many pixels (or shadow-map texels) are not
    /// drawn (0 draws everything): far-off bolts and levers cost a draw each for a speck.
    static inline float smallObjectCullPixels = 1.5f;

  private:
    static inline int level_ = 2;
};

}  // namespace engine
