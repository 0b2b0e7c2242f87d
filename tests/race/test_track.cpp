#include "test_track.h"

#include <cstdio>
#include <fstream>

#include "content/race_assembly.h"

namespace race_test {

void RaceTest::WriteNames(const std::string& text) {
    // Binary mode keeps line ends exactly as given. The temporary stream closes at the end of the
    // statement, so the file is complete on return.
    std::ofstream(harness.tempDir() + "/RacerNames.txt", std::ios::binary) << text;
}

void RaceTest::RemoveNames() {
    std::remove((harness.tempDir() + "/RacerNames.txt").c_str());
}

RaceManager* RaceTest::Build(const TrackShape& shape,
                             const std::function<void(RaceManager&)>& configure,
                             const std::string& sceneName) {
    checkpoints.clear();
    harness.BuildScene(sceneName, [&] {
        GameObject* route = GameObject::Create("Route");
        route->AddComponent<race::WaypointCircuit>();
        const float step = 2.0f * Mathf::PI / static_cast<float>(shape.nodes);
        for (int i = 0; i < shape.nodes; ++i) {
            GameObject* node = GameObject::Create("Node " + std::to_string(i), route->transform());
            node->transform()->SetPosition(RingPoint(shape.radius, step * static_cast<float>(i)));
        }

        // The grid lines up behind the start, facing along the route, far enough back that even
        // the front racer's look-ahead target reaches the first node before passing it.
        GameObject* grid = GameObject::Create("Grid");
        grid->AddComponent<race::SpawnpointContainer>();
        for (int i = 0; i < shape.gridSlots; ++i) {
            GameObject* slot =
                GameObject::Create("Slot " + std::to_string(i + 1), grid->transform());
            slot->transform()->SetPosition(
                Vector3(-18.0f - 6.0f * static_cast<float>(i), 0.0f, -shape.radius));
            slot->transform()->SetRotation(Quat::Euler(0, 90, 0));
        }

        GameObject* container = GameObject::Create("Checkpoints");
        container->AddComponent<race::CheckpointContainer>();
        for (int index : shape.checkpointNodes) {
            GameObject* cp =
                GameObject::Create("Checkpoint " + std::to_string(index), container->transform());
            cp->transform()->SetPosition(RingPoint(shape.radius, step * static_cast<float>(index)));
            cp->AddComponent<race::Checkpoint>()->checkpointType = shape.checkpointType;
            checkpoints.push_back(cp);
        }

        finishLine = GameObject::Create("Finish");
        finishLine->tag = "FinishLine";
        finishLine->transform()->SetPosition(RingPoint(shape.radius, 0.0f));

        GameObject::Create("Standings")->AddComponent<race::RankManager>();
        GameObject* manager = GameObject::Create("RaceManager");
        race = manager->AddComponent<RaceManager>();
        race->parts = &content::RaceAssembly::Shared();
        race->playerCar = Resources::Load("PlayerVehicles/TestBike");
        race->opponentCars = {Resources::Load("Opponents/A"), Resources::Load("Opponents/B"),
                              Resources::Load("Opponents/C")};
        if (configure) configure(*race);
    });
    // One frame runs every Start: spawning, the racers' own set-up, the countdown's first step.
    harness.Step();
    return race;
}

race::Statistics* RaceTest::Player() const {
    for (race::Statistics* s : Racers())
        if (s->CompareTag("Player")) return s;
    // Reached when no racer carries the tag.
    return nullptr;
}

}  // namespace race_test
