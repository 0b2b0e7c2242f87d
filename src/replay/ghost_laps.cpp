#include "replay/ghost_laps.h"

#include "race/race_manager.h"
#include "race/statistics.h"
#include "replay/ghost_store.h"
#include "replay/ghost_vehicle.h"
#include "replay/replay_manager.h"

namespace replay {

using namespace engine;

void GhostLap(race::RaceManager& race, race::Statistics& racer, bool firstLap, bool beatLastLap) {
    auto* ghost = racer.GetComponent<GhostVehicle>();
    // A saved race shown again keeps and shows no ghost.
    if (!race.enableGhostVehicle || !ghost || ReplayManager::ShowingSavedRace()) return;
    const float lapTime = racer.prevLapCounter;
    const bool player = racer.CompareTag("Player");
    // The player's ghost is the best lap ever kept for the track and vehicle: a lap stored by
    // an earlier run, or the best of this one, is beaten only by a faster lap, whatever this
    // run's own laps were.
    if (player && ghost->storedLapTime > 0.0f) {
        beatLastLap = lapTime < ghost->storedLapTime;
        firstLap = false;
    }
    if (firstLap || beatLastLap) {
        ghost->CacheValues();
        if (player) {
            GhostStore::Save(*ghost, SceneManager::ActiveSceneName(),
                             racer.racerDetails.vehicleName, lapTime);
            // The best known lap, even when the file could not be written.
            ghost->storedLapTime = lapTime;
        }
    } else {
        ghost->UseCachedValues();
    }
    race.CreateGhostVehicle(racer.gameObject());
    ghost->ClearValues();
}

void StartStoredGhost(race::RaceManager& race, race::Statistics& racer) {
    auto* ghost = racer.GetComponent<GhostVehicle>();
    if (!race.enableGhostVehicle || !ghost || !racer.CompareTag("Player")) return;
    if (!GhostStore::LoadInto(*ghost, SceneManager::ActiveSceneName(),
                              racer.racerDetails.vehicleName))
        return;
    ghost->UseCachedValues();
    race.CreateGhostVehicle(racer.gameObject());
    ghost->ClearValues();
}

}  // namespace replay
