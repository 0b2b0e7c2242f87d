#pragma once

#include <string>

#include "engine/core/core.h"

namespace engine::ui {
class Text;
}

namespace hud {

/// The settings a player changes mid-race, on the pause screen: the music and effects levels,
/// the camera view, the controls and the tilt's sensitivity. Each change is stored at once,
/// under the keys the garage's settings page uses, and applied to the running race.
class PauseSettings : public engine::Component {
    ENGINE_COMPONENT(PauseSettings)
  public:
    /// The values shown beside each setting (each may be absent).
    engine::Ref<engine::ui::Text> musicValue, effectsValue, cameraValue, controlsValue, tiltValue;

    /// A press of "-" or "+" changes a level by this much (levels run 0..1).
    static constexpr float kLevelStep = 0.1f;
    /// ... and the tilt's sensitivity by this much, within 0.5..2.
    static constexpr float kTiltStep = 0.25f;

    void OnEnable() override;

    /// `direction` -1 or +1.
    void StepMusic(int direction);
    void StepEffects(int direction);
    void StepTilt(int direction);
    /// The player camera's next view, kept for the next races too.
    void NextCamera();
    /// Touch, tilt, then automatic acceleration, and round again.
    void NextControls();
    /// Writes every value text from the store and the running race.
    void Refresh();

    /// "80%" for a level of 0.8.
    static std::string LevelText(float level);
    /// "1.25x" for a sensitivity of 1.25.
    static std::string SensitivityText(float sensitivity);

  private:
    void StepLevel(const char* key, int direction);
};

}  // namespace hud
