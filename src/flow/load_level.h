#pragma once

#include <memory>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class Light;
class Material;
}  // namespace engine

namespace flow {

/// Weather and time of day of one environment variant.
struct EnvironmentLook {
    engine::Color fogColor{0.7f, 0.78f, 0.88f, 1};
    /// Exponential fog per metre.
    float fogDensity = 0.002f;
    /// Sun (or moon) direction as Euler angles, degrees.
    engine::Vector3 sunEuler{48, -35, 0};
    engine::Color sunColor{1.0f, 0.96f, 0.88f, 1};
    float sunIntensity = 1.1f;
    engine::Color ambientSky{0.42f, 0.47f, 0.56f, 1};
    engine::Color ambientGround{0.26f, 0.24f, 0.21f, 1};
};

/// The race scene's environment chooser: shows the chosen level's environment variant, the day
/// or night objects and sky, and sets its weather; in a career level it also sets the
/// rewards of the level.
class LoadLevel : public engine::Component {
    ENGINE_COMPONENT(LoadLevel)
  public:
    /// Environment variants 0..4; the chosen one is shown.
    std::vector<engine::Ref<engine::GameObject>> Levels;
    engine::Ref<engine::GameObject> DayEnv, NightEnv;
    std::shared_ptr<engine::Material> daySky, nightSky;
    /// Weather of each variant by day and by night (index = variant).
    std::vector<EnvironmentLook> dayLooks, nightLooks;
    /// The light the weather turns and tints by day and by night; may be absent.
    engine::Ref<engine::Light> sun, moon;
    /// The variant shown (set when the component is created).
    int shownVariant = -1;

    void Awake() override;
    void Start() override;

    /// The variant a level shows in the scene named `scene`: the career table's own when the
    /// level is raced on that track, otherwise the level number itself up to 4, else `random`.
    static int VariantFor(int level, const std::string& scene, int random);

  private:
    bool careerLevel_ = false;
};

}  // namespace flow
