#include "control_fixture.h"

#include <cmath>

#include "content/race_assembly.h"
#include "race/checkpoint_container.h"
#include "race/progress_tracker.h"
#include "race/spawnpoint_container.h"
#include "race/waypoint_circuit.h"
#include "vehicles/car_controller.h"

namespace control_test {

using namespace engine;

namespace {

// Angle 0 is at z = -radius, and the position first moves towards +x as the angle grows. The grid
// in Build relies on both.
Vector3 Ring(float radius, float angle) {
    return Vector3(std::sin(angle) * radius, 0.0f, -std::cos(angle) * radius);
}

void RegisterRacer(const std::string& path, const std::string& name, bool player) {
    // The name is captured by copy because the template runs later, in Resources::Load, when the
    // string passed in is gone.
    Resources::RegisterTemplate(path, [name, player] {
        GameObject* root = GameObject::Create(name);
        auto* stats = root->AddComponent<race::Statistics>();
        stats->racerDetails.racerName = name;
        root->AddComponent<race::ProgressTracker>();
        auto* car = root->AddComponent<vehicles::Car_Controller>();
        car->topSpeed = 100.0f;
        if (player) {
            root->tag = "Player";
            root->AddComponent<control::PlayerControl>()->inputType = control::InputTypes::Desktop;
        }
        // The knockout and respawn tests read the collision layer of this first child, as the root
        // keeps its own.
        GameObject::Create("Body", root->transform());
        return root;
    });
}

}  // namespace

ControlRace::ControlRace(unsigned seed) : harness(seed) {
    race::RaceManager::isNext = false;
    control::PlayerControl::autopilot = false;
    RegisterRacer("PlayerVehicles/ControlBike", "Rider", true);
    RegisterRacer("Opponents/ControlA", "A", false);
    Resources::SetAssetsDir(harness.tempDir());
}

ControlRace::~ControlRace() {
    // Done while the harness still exists: members are destroyed after this body, and the assets
    // directory points into the harness's temporary one.
    Resources::SetAssetsDir("");
    control::PlayerControl::autopilot = false;
}

race::RaceManager* ControlRace::Build(int racers,
                                      const std::function<void(race::RaceManager&)>& configure) {
    harness.BuildScene("ControlTrack", [&] {
        GameObject* route = GameObject::Create("Route");
        route->AddComponent<race::WaypointCircuit>();
        constexpr int kNodes = 16;
        for (int i = 0; i < kNodes; ++i) {
            GameObject* node = GameObject::Create("Node " + std::to_string(i), route->transform());
            node->transform()->SetPosition(Ring(radius, 2.0f * Mathf::PI * i / kNodes));
        }
        GameObject* grid = GameObject::Create("Grid");
        grid->AddComponent<race::SpawnpointContainer>();
        for (int i = 0; i < racers; ++i) {
            GameObject* slot = GameObject::Create("Slot", grid->transform());
            slot->transform()->SetPosition(Vector3(-6.0f - 6.0f * i, 0.0f, -radius));
            slot->transform()->SetRotation(Quat::Euler(0, 90, 0));
        }
        GameObject::Create("Checkpoints")->AddComponent<race::CheckpointContainer>();
        GameObject::Create("Input")->AddComponent<control::InputManager>();
        GameObject::Create("Standings")->AddComponent<race::RankManager>();
        race = GameObject::Create("RaceManager")->AddComponent<race::RaceManager>();
        race->parts = &content::RaceAssembly::Shared();
        race->playerCar = Resources::Load("PlayerVehicles/ControlBike");
        race->opponentCars = {Resources::Load("Opponents/ControlA")};
        race->totalRacers = racers;
        race->_playerSpawnPosition = race::RaceManager::PlayerSpawnPosition::Selected;
        race->playerStartRank = 1;
        if (configure) configure(*race);
    });
    harness.Step();
    return race;
}

// Returns nothing, so a test that depends on the start can check race->raceStarted.
void ControlRace::RunToStart() {
    harness.StepUntil([&] { return race->raceStarted; }, 30.0f);
}

// Null when no racer carries the tag, which the player's template sets.
race::Statistics* ControlRace::Player() const {
    for (race::Statistics* s : race::RaceManager::Racers())
        if (s->CompareTag("Player")) return s;
    return nullptr;
}

// Keeps the order of RaceManager::Racers(), which tests rely on when they pick an opponent by
// index.
std::vector<race::Statistics*> ControlRace::Opponents() const {
    std::vector<race::Statistics*> out;
    for (race::Statistics* s : race::RaceManager::Racers())
        if (!s->CompareTag("Player")) out.push_back(s);
    return out;
}

int ControlRace::KnockedOut() const {
    int n = 0;
    for (race::Statistics* s : race::RaceManager::Racers())
        n += s->knockedOut ? 1 : 0;
    return n;
}

Vector3 ControlRace::RoutePoint(float metres) const {
    // Looks the circuit up in the scene on each call, so Build must have run first.
    return FindObjectOfType<race::WaypointCircuit>()->GetRoutePoint(metres).position;
}

}  // namespace control_test
