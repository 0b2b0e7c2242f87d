#pragma once

#include <vector>

#include "engine/audio/audio_listener.h"
#include "engine/core/core.h"
#include "engine/render/camera.h"
#include "race/race_observer.h"

namespace cameras {

/// The race scene's camera switch. It knows the race cameras (starting grid, player,
/// cinematic, minimap), enables one of the first three at a time on request, keeps the scene's
/// only audio listener and carries it along to the active camera, and shows the minimap camera
/// exactly while the race is running. One per race scene, reachable through `instance`.
class CameraManager : public engine::Component, public race::RaceObserver {
    ENGINE_COMPONENT(CameraManager)
  public:
    /// The scene's camera manager (null when there is none).
    static inline engine::Ref<CameraManager> instance;

    /// Every camera the manager switches: the designer's entries first, then the assigned race
    /// cameras (starting grid, player, cinematic), each at most once. Never the minimap camera.
    std::vector<engine::Ref<engine::Camera>> cameraList;
    /// The one listener of the scene, made by the manager when it is created.
    engine::Ref<engine::AudioListener> audioListener;
    /// Shows the grid before the countdown; may be absent.
    engine::Ref<engine::Camera> startingGridCamera;
    /// The camera that carries the `PlayerCamera`; may be absent.
    engine::Ref<engine::Camera> playerCamera;
    /// The trackside replay camera with a `CinematicCamera`; may be absent.
    engine::Ref<engine::Camera> cinematicCamera;
    /// The top-down minimap camera; may be absent. Enabled only while racing.
    engine::Ref<engine::Camera> minimapCamera;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void ActivateStartingGridCamera();
    void ActivatePlayerCamera();
    /// The grid view while the racers wait there, the player's view from the run-up on.
    void OnStartingGrid(race::RaceManager&) override { ActivateStartingGridCamera(); }
    void OnCountdownStarted(race::RaceManager&) override { ActivatePlayerCamera(); }
    void ActivateCinematicCamera();
    /// The replay panel's view control: cinematic → chase → each view point → cinematic.
    void SwicthBetweenReplayCameras();
    /// Hangs the listener on `t` with no offset, so sounds are heard from that camera.
    void SetAudioListerParent(engine::Transform* t);
    /// Makes the "AudioListener" object and removes every other listener in the scene.
    void CreateAudioListener();
    /// Appends the assigned race cameras that are not yet listed.
    void AddCamerasToCameraList();

  private:
    /// Enables `chosen` and disables every other listed camera; does nothing when `chosen` is
    /// not assigned.
    void Activate(engine::Camera* chosen);
};

}  // namespace cameras
