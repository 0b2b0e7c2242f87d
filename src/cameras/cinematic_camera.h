#pragma once

#include <vector>

#include "engine/core/core.h"

namespace cameras {

/// The trackside replay camera: it cuts to whichever designer-placed camera spot is nearest
/// the player's vehicle, keeps the vehicle in view and zooms in as it gets farther away. The
/// zoom runs on real time, so it keeps working while the game is paused.
class CinematicCamera : public engine::Component {
    ENGINE_COMPONENT(CinematicCamera)
  public:
    /// The vehicle watched (the one tagged "Player").
    engine::Ref<engine::Transform> target;
    /// Every active object below it (at any depth) is a camera spot.
    engine::Ref<engine::Transform> CameraPositionsParent;
    /// The camera spots, filled at scene start.
    std::vector<engine::Ref<engine::Transform>> cameraPositions;
    /// The spot chosen last.
    engine::Ref<engine::Transform> closestPosition;

    /// Field of view far away and at 30 m or closer, degrees.
    static constexpr float kWideFieldOfView = 60.0f;
    static constexpr float kNarrowFieldOfView = 30.0f;

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    /// The spot nearest the target (the first of equally near ones), or null without spots or
    /// target; remembered in `closestPosition`.
    engine::Transform* GetClosestCameraPosition();
    /// The field of view wanted at `metres` from the target: 30 at 30 m or closer, 45 at 60 m,
    /// approaching 60 far away.
    static float WantedFieldOfView(float metres);

  private:
    void FindTarget();
};

}  // namespace cameras
