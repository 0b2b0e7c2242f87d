// The time-trial ghost's side of a racer's statistics.
#include "race/race_manager.h"
#include "race/statistics.h"
#include "replay/ghost_store.h"
#include "replay/ghost_vehicle.h"
#include "replay/replay_manager.h"

namespace race {

using namespace engine;

void Statistics::GhostVehicleLogic(bool firstLap, bool beatLastLap) {
    RaceManager* race = RaceManager::instance.Get();
    auto* ghost = GetComponent<replay::GhostVehicle>();
    if (!race || !race->enableGhostVehicle || !ghost || replay::ReplayManager::ShowingSavedRace())
        return;
    const float lapTime = prevLapCounter;
    // A lap kept from an earlier run is the best so far until this run beats it.
    if (firstLap && ghost->storedLapTime > 0.0f) {
        beatLastLap = lapTime < ghost->storedLapTime;
        firstLap = false;
    }
    if (firstLap || beatLastLap) {
        ghost->CacheValues();
        if (CompareTag("Player") &&
            (ghost->storedLapTime <= 0.0f || lapTime < ghost->storedLapTime) &&
            replay::GhostStore::Save(*ghost, SceneManager::ActiveSceneName(),
                                     racerDetails.vehicleName, lapTime))
            ghost->storedLapTime = lapTime;
    } else {
        ghost->UseCachedValues();
    }
    race->CreateGhostVehicle(gameObject());
    ghost->ClearValues();
}

void Statistics::StartStoredGhost() {
    RaceManager* race = RaceManager::instance.Get();
    auto* ghost = GetComponent<replay::GhostVehicle>();
    if (!race || !race->enableGhostVehicle || !ghost || !CompareTag("Player")) return;
    if (!replay::GhostStore::LoadInto(*ghost, SceneManager::ActiveSceneName(),
                                      racerDetails.vehicleName))
        return;
    ghost->UseCachedValues();
    race->CreateGhostVehicle(gameObject());
    ghost->ClearValues();
}

}  // namespace race
