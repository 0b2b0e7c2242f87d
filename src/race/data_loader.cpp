#include "race/data_loader.h"

#include <algorithm>
#include <climits>

#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "race/race_manager.h"

namespace race {

using namespace engine;
using namespace data;

void DataLoader::LoadRacePreferences() {
    RaceManager* manager = RaceManager::instance.Get();
    if (!manager) manager = FindObjectOfType<RaceManager>();
    if (manager) LoadRacePreferences(*manager);
}

void DataLoader::LoadRacePreferences(RaceManager& manager) {
    if (Prefs::HasKey(kPlayerVehicle)) {
        const std::string name = Prefs::GetString(kPlayerVehicle);
        Log::Info(Str("Loading Player Vehicle : ", name));
        manager.playerCar = Resources::Load(ResourceFolder + name);
    }
    if (Prefs::HasKey(kPlayerName)) {
        const std::string name = Prefs::GetString(kPlayerName);
        if (!name.empty()) {
            Log::Info(Str("Loading Player Name : ", name));
            manager.playerName = name;
        }
    }
    if (Prefs::HasKey(kLaps)) {
        const int laps = Prefs::GetInt(kLaps);
        Log::Info(Str("Loading Laps : ", laps));
        manager.totalLaps = laps;
    }
    if (Prefs::HasKey(kOpponents)) {
        // The opponents plus the player; a damaged value must not wrap round.
        const int racers =
            Prefs::GetInt(kOpponents) == INT_MAX ? INT_MAX : Prefs::GetInt(kOpponents) + 1;
        Log::Info(Str("Loading Racers : ", racers));
        manager.totalRacers = racers;
    }
    if (Prefs::HasKey(kAiDifficulty)) {
        const std::string value = Prefs::GetString(kAiDifficulty);
        std::optional<AiDifficulty> difficulty;
        if (value == "Easy") difficulty = AiDifficulty::Easy;
        if (value == "Medium") difficulty = AiDifficulty::Meduim;
        if (value == "Hard") difficulty = AiDifficulty::Hard;
        if (difficulty) {
            Log::Info(Str("Loading AI Difficulty : ", race::AiDifficultyName(*difficulty)));
            manager.aiDifficulty = *difficulty;
        }
    }
    if (Prefs::HasKey(kRaceType)) {
        const std::string value = Prefs::GetString(kRaceType);
        if (auto type = race::ParseRaceType(value)) {
            manager._raceType = *type;
            Log::Info(Str("Loading Race Type : ", value));
        } else if (value.empty()) {
            Log::Info("Race type was not loaded");
        }
    }
}

}  // namespace race
