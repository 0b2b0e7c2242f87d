#include "race/time_trial_config.h"

#include "audio/sound_manager.h"
#include "engine/physics/collider.h"
#include "race/race_manager.h"
#include "race/race_observer.h"
#include "race/race_parts.h"
#include "race/race_recorder.h"
#include "race/statistics.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/motorbike_controller.h"

namespace race {

using namespace engine;

void TimeTrialConfig::Start() {
    RaceManager* race = RaceManager::instance.Get();
    if (!race) return;
    race->SwitchRaceState(RaceManager::RaceState::Racing);
    RaceObserver::TellAll([race](RaceObserver& o) { o.OnCountdownStarted(*race); });
    if (auto* stats = GetComponent<Statistics>()) {
        if (race->timeTrialAutoDrive) {
            stats->AIMode();
            RaceObserver::TellAll([](RaceObserver& o) {
                o.OnRaceInfo("Auto Drive...", 5.0f, Color(1.0f, 1.0f, 1.0f, 1.0f));
            });
        } else {
            stats->PlayerMode();
        }
    }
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
    runningRoutine = true;
    // A saved time trial being shown starts nothing.
    const RaceRecorder* recorder = RaceRecorder::Find();
    if (recorder && recorder->IsPlayingBack()) {
        Destroy(this);
        co_return;
    }
    RaceManager::SetCountDownText("GO!");
    if (auto* sm = audio::SoundManager::instance.Get())
        sm->PlayDefaultSound(sm->defaultSounds.startRaceSound);
    RaceManager* race = RaceManager::instance.Get();
    if (race) race->StartRace();
    if (race && race->parts) race->parts->StartGhostRecording(*gameObject());
    if (auto* stats = GetComponent<Statistics>()) {
        stats->PlayerMode();
        // The best lap kept from earlier runs sets off with the player from the line.
        stats->StartStoredGhost();
    }
    co_await Wait(1.0f);
    RaceManager::SetCountDownText("");
    Destroy(this);
}

}  // namespace race
