#include <gtest/gtest.h>

#include "race/data_loader.h"
#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "harness/game_harness.h"
#include "race/checkpoint_container.h"
#include "race/race_manager.h"
#include "race/spawnpoint_container.h"
#include "race/waypoint_circuit.h"

namespace {

using engine::GameObject;
using engine::Prefs;
using race::AiDifficulty;
using race::RaceManager;

/// A race controller on its own, to load preferences into.
struct Loader {
    Loader() {
        engine::Resources::RegisterTemplate("PlayerVehicles/Red",
                                            [] { return GameObject::Create("Red"); });
        h.BuildScene("Loading", [&] {
            GameObject* go = GameObject::Create("Race");
            loader = go->AddComponent<race::DataLoader>();
        });
        manager = std::make_unique<RaceManager>();
    }
    void Load() {
        h.log().Clear();
        loader->LoadRacePreferences(*manager);
    }
    testing_support::GameHarness h;
    race::DataLoader* loader = nullptr;
    std::unique_ptr<RaceManager> manager;
};

TEST(DataLoader, AbsentKeysLeaveTheDesignersConfiguration) {
    Loader l;
    l.Load();
    EXPECT_EQ(l.manager->totalLaps, 3);
    EXPECT_EQ(l.manager->totalRacers, 4);
    EXPECT_EQ(l.manager->playerName, "You");
    EXPECT_EQ(l.manager->aiDifficulty, AiDifficulty::Custom);
    EXPECT_EQ(l.manager->_raceType, RaceManager::RaceType::Circuit);
    EXPECT_TRUE(l.h.log().lines().empty());
}

TEST(DataLoader, PresentKeysAreAppliedAndLogged) {
    Loader l;
    Prefs::SetString(data::kPlayerVehicle, "Red");
    Prefs::SetString(data::kPlayerName, "Kim");
    Prefs::SetInt(data::kLaps, 5);
    Prefs::SetInt(data::kOpponents, 0);
    Prefs::SetString(data::kAiDifficulty, "Medium");
    Prefs::SetString(data::kRaceType, "Elimination");
    l.Load();
    EXPECT_EQ(l.manager->playerCar.Get(), engine::Resources::Load("PlayerVehicles/Red"));
    EXPECT_EQ(l.manager->playerName, "Kim");
    EXPECT_EQ(l.manager->totalLaps, 5);
    EXPECT_EQ(l.manager->totalRacers, 1);
    EXPECT_EQ(l.manager->aiDifficulty, AiDifficulty::Meduim);
    EXPECT_EQ(l.manager->_raceType, RaceManager::RaceType::Elimination);
    for (const char* line : {"Loading Player Vehicle : Red", "Loading Player Name : Kim",
                             "Loading Laps : 5", "Loading Racers : 1",
                             "Loading AI Difficulty : Meduim", "Loading Race Type : Elimination"})
        EXPECT_TRUE(l.h.log().Contains(line)) << line;
}

TEST(DataLoader, EmptyOrUnknownValuesAreNotApplied) {
    struct Case {
        const char* difficulty;
        const char* raceType;
        AiDifficulty expectDifficulty;
        RaceManager::RaceType expectType;
        bool notLoadedLine;
    };
    const Case cases[] = {
        {"Easy", "", AiDifficulty::Easy, RaceManager::RaceType::Circuit, true},
        {"Insane", "Drift", AiDifficulty::Custom, RaceManager::RaceType::Drift, false},
        {"hard", "Rally", AiDifficulty::Custom, RaceManager::RaceType::Circuit, false},
        {"Hard", "TimeTrial", AiDifficulty::Hard, RaceManager::RaceType::TimeTrial, false},
    };
    for (const Case& c : cases) {
        Loader l;
        Prefs::SetString(data::kPlayerName, "");
        Prefs::SetString(data::kAiDifficulty, c.difficulty);
        Prefs::SetString(data::kRaceType, c.raceType);
        l.Load();
        EXPECT_EQ(l.manager->aiDifficulty, c.expectDifficulty) << c.difficulty;
        EXPECT_EQ(l.manager->_raceType, c.expectType) << c.raceType;
        EXPECT_EQ(l.h.log().Contains("Race type was not loaded"), c.notLoadedLine);
        EXPECT_EQ(l.manager->playerName, "You");
        EXPECT_FALSE(l.h.log().Contains("Loading Player Name"));
    }
}

TEST(DataLoader, UnknownVehicleLeavesNoPlayerVehicle) {
    Loader l;
    Prefs::SetString(data::kPlayerVehicle, "Nope");
    l.manager->playerCar = engine::Resources::Load("PlayerVehicles/Red");
    l.Load();
    EXPECT_FALSE(l.manager->playerCar);
}

TEST(DataLoader, RaceSceneWithoutALoaderWarns) {
    testing_support::GameHarness h;
    h.BuildScene("NoLoader", [] {
        GameObject::Create("Route")->AddComponent<race::WaypointCircuit>();
        GameObject::Create("Grid")->AddComponent<race::SpawnpointContainer>();
        GameObject::Create("Checks")->AddComponent<race::CheckpointContainer>();
        GameObject::Create("Race")->AddComponent<RaceManager>()->loadRacePreferences = true;
    });
    EXPECT_TRUE(
        h.log().Contains("Add a DataLoader component to your scene to load race preferences!"));
}

}  // namespace
