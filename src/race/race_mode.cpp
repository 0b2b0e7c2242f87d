#include "race/race_mode.h"

#include "race/checkpoint.h"
#include "race/modes/checkpoints_mode.h"
#include "race/modes/circuit_mode.h"
#include "race/modes/drift_mode.h"
#include "race/modes/elimination_mode.h"
#include "race/modes/lap_knockout_mode.h"
#include "race/modes/sprint_mode.h"
#include "race/modes/speed_trap_mode.h"
#include "race/modes/time_trial_mode.h"
#include "race/statistics.h"

namespace race {

using namespace engine;

void CheckpointsMode::Configure(RaceManager& race) const {
    race.timerType = RaceManager::TimerType::CountDown;
    for (Checkpoint* checkpoint : FindObjectsOfType<Checkpoint>(true))
        checkpoint->checkpointType = CheckpointType::TimeCheckpoint;
}

void CheckpointsMode::LapTimerRanOut(RaceManager& race, Statistics& racer) const {
    racer.knockedOut = true;
    race.KnockoutRacer(&racer);
}

void DriftMode::LapTimerRanOut(RaceManager&, Statistics& racer) const {
    if (!racer.knockedOut && !racer.finishedRace) racer.FinishRace();
}

const std::vector<const RaceMode*>& RaceModes::All() {
    // In the order of `RaceManager::RaceType`.
    static const CircuitMode circuit;
    static const SprintMode sprint;
    static const LapKnockoutMode lapKnockout;
    static const TimeTrialMode timeTrial;
    static const SpeedTrapMode speedTrap;
    static const CheckpointsMode checkpoints;
    static const EliminationMode elimination;
    static const DriftMode drift;
    static const std::vector<const RaceMode*> all = {&circuit,     &sprint,    &lapKnockout,
                                                     &timeTrial,   &speedTrap, &checkpoints,
                                                     &elimination, &drift};
    return all;
}

const RaceMode& RaceModes::Of(RaceManager::RaceType type) {
    const auto& all = All();
    const auto index = static_cast<size_t>(type);
    return index < all.size() ? *all[index] : *all.front();
}

const RaceMode* RaceModes::Named(const std::string& name) {
    for (const RaceMode* mode : All())
        if (name == mode->Name()) return mode;
    return nullptr;
}

const RaceMode* RaceModes::InGarageSlot(int slot) {
    for (const RaceMode* mode : All())
        if (slot > 0 && mode->GarageSlot() == slot) return mode;
    return nullptr;
}

int RaceModes::GarageSlots() {
    int slots = 0;
    for (const RaceMode* mode : All())
        if (mode->GarageSlot() > 0) ++slots;
    return slots;
}

const RaceMode& CurrentMode() {
    const RaceManager* race = RaceManager::instance.Get();
    return RaceModes::Of(race ? race->_raceType : RaceManager::RaceType::Circuit);
}

const char* RaceTypeName(RaceManager::RaceType type) {
    return RaceModes::Of(type).Name();
}

std::optional<RaceManager::RaceType> ParseRaceType(const std::string& name) {
    const RaceMode* mode = RaceModes::Named(name);
    if (!mode) return std::nullopt;
    return mode->Type();
}

}  // namespace race
