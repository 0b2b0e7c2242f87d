#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "harness/game_harness.h"
#include "race/checkpoint.h"
#include "race/checkpoint_container.h"
#include "race/progress_tracker.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/spawnpoint_container.h"
#include "race/statistics.h"
#include "race/waypoint_circuit.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/car_physics_settings.h"

namespace race_test {

using namespace engine;
using race::RaceManager;

/// A flat test track: a ring of path nodes, a starting grid behind node 0, an optional set of
/// checkpoints round the ring, and the race's singletons.
struct TrackShape {
    float radius = 50.0f;
    int nodes = 12;
    int gridSlots = 4;
    /// Checkpoints at these node indices.
    std::vector<int> checkpointNodes;
    race::CheckpointType checkpointType = race::CheckpointType::Speedtrap;
};

/// The point of the ring at `angle` radians: clockwise seen from above, so travel runs along +x
/// at the start (node 0 sits at (0, 0, -radius)).
inline Vector3 RingPoint(float radius, float angle) {
    return Vector3(std::sin(angle) * radius, 0.0f, -std::cos(angle) * radius);
}

/// Registers a racer template at `path`: a root with statistics, a progress tracker and a car
/// controller, plus one child part.
inline void RegisterRacerTemplate(const std::string& path, const std::string& name, bool player) {
    Resources::RegisterTemplate(path, [name, player] {
        GameObject* root = GameObject::Create(name);
        if (player) root->tag = "Player";
        auto* stats = root->AddComponent<race::Statistics>();
        stats->racerDetails.racerName = name;
        stats->racerDetails.vehicleName = name + " Bike";
        root->AddComponent<race::ProgressTracker>();
        root->AddComponent<vehicles::Car_Controller>();
        GameObject::Create("Body", root->transform());
        return root;
    });
}

/// The harness with a race scene built from a shape. `configure` runs on the race manager before
/// the scene wakes up (the designer's values).
class RaceTest {
  public:
    explicit RaceTest(unsigned seed = 1) : harness(seed) {
        vehicles::CarPhysicsSettings::Instance().Reset();
        RaceManager::isNext = false;
        RegisterRacerTemplate("PlayerVehicles/TestBike", "TestBike", true);
        RegisterRacerTemplate("Opponents/A", "A", false);
        RegisterRacerTemplate("Opponents/B", "B", false);
        RegisterRacerTemplate("Opponents/C", "C", false);
        Resources::SetAssetsDir(harness.tempDir());
        WriteNames("Ann\nBen\nCal\nDee\nEve\n");
    }
    ~RaceTest() { Resources::SetAssetsDir(""); }

    /// Writes the opponent names resource.
    void WriteNames(const std::string& text);
    void RemoveNames();

    RaceManager* Build(const TrackShape& shape,
                       const std::function<void(RaceManager&)>& configure = {},
                       const std::string& sceneName = "TestTrack");

    race::Statistics* Player() const;
    std::vector<race::Statistics*> Racers() const { return RaceManager::Racers(); }
    race::WaypointCircuit* Circuit() const { return FindObjectOfType<race::WaypointCircuit>(); }

    testing_support::GameHarness harness;
    RaceManager* race = nullptr;
    GameObject* finishLine = nullptr;
    std::vector<GameObject*> checkpoints;
};

}  // namespace race_test
