/*
 * Carries a vehicle from its rolling approach into the timed run. Start makes it drivable before
 * the line, and OnTriggerEnter passes the entered object to TriggerEntered, which launches the
 * StartTimeTrial coroutine on a finish-line tag. The coroutine starts the race, turns on ghost
 * recording, waits one second and destroys the component.
 */
#include "race/time_trial_config.h"

#include "audio/sound_manager.h"
#include "cameras/camera_manager.h"
#include "engine/physics/collider.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "replay/ghost_vehicle.h"
#include "replay/replay_manager.h"
#include "ui/race_ui.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/motorbike_controller.h"

namespace race {

using namespace engine;

void TimeTrialConfig::Start() {
    RaceManager* race = RaceManager::instance.Get();
    if (!race) return;
    race->SwitchRaceState(RaceManager::RaceState::Racing);
    if (auto* cams = cameras::CameraManager::instance.Get()) cams->ActivatePlayerCamera();
    if (auto* stats = GetComponent<Statistics>()) {
        if (race->timeTrialAutoDrive) {
            stats->AIMode();
            if (hud::RaceUI* screen = hud::RaceUI::instance.Get())
                screen->ShowRaceInfo("Auto Drive...", 5.0f, Color(1.0f, 1.0f, 1.0f, 1.0f));
        } else {
            stats->PlayerMode();
        }
    }
    // The three controller types are looked up separately, so whichever the vehicle carries is
    // unlocked.
    if (auto* car = GetComponent<vehicles::Car_Controller>()) car->controllable = true;
    if (auto* bike = GetComponent<vehicles::Motorbike_Controller>()) bike->controllable = true;
    if (auto* car = GetComponent<vehicles::CarPhysicsController>()) car->canControl = true;
}

void TimeTrialConfig::OnTriggerEnter(Collider* other) {
    if (other) TriggerEntered(other->gameObject());
}

void TimeTrialConfig::TriggerEntered(GameObject* other) {
    if (!other || runningRoutine) return;
    if (other->CompareTag("FinishLine") || other->CompareTag("Finish"))
        StartCoroutine(StartTimeTrial());
}

Routine TimeTrialConfig::StartTimeTrial() {
    // Makes TriggerEntered ignore further contacts, such as a second trigger during the one-second
    // wait. It is not reset, since both ways out destroy the component.
    runningRoutine = true;
    // A saved time trial being shown starts nothing.
    const replay::ReplayManager* replay = replay::ReplayManager::instance.Get();
    if (replay && replay->replayState == replay::ReplayState::Playing) {
        Destroy(this);
        co_return;
    }
    RaceManager::SetCountDownText("GO!");
    if (auto* sm = audio::SoundManager::instance.Get())
        sm->PlayDefaultSound(sm->defaultSounds.startRaceSound);
    if (RaceManager* race = RaceManager::instance.Get()) race->StartRace();
    if (auto* ghost = GetComponent<replay::GhostVehicle>()) ghost->record = true;
    if (auto* stats = GetComponent<Statistics>()) {
        // Takes control back from the AI that Start may have chosen for the approach.
        stats->PlayerMode();
        // The best lap kept from earlier runs sets off with the player from the line.
        stats->StartStoredGhost();
    }
    // The component has to outlive this wait, because the text is cleared after it.
    co_await Wait(1.0f);
    RaceManager::SetCountDownText("");
    Destroy(this);
}

}  // namespace race
