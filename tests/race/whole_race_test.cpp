/*
 * Runs one three-lap race from the grid to the last finisher and checks laps, ranks, times, the
 * saved best lap and the reward. A RouteDriver moves each racer along the circuit at a fixed
 * speed, so the expected lap time is simply the route length divided by that speed. The race is
 * built first; the spawned racers then get their drivers, bodies and colliders, and the finish
 * line its trigger, before the harness takes the first step towards the start.
 */
#include <gtest/gtest.h>

#include "data/player_data.h"
#include "data/pref_keys.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/prefs.h"
#include "test_track.h"

namespace race_test {
namespace {

using race::Statistics;

/// Drives its racer's kinematic body along the racing line at a steady speed once the race
/// releases it.
class RouteDriver : public Component {
    ENGINE_COMPONENT(RouteDriver)
  public:
    float metresPerSecond = 20.0f;

    void Start() override {
        // Start from the grid slot's distance behind the line.
        race::WaypointCircuit* circuit = FindObjectOfType<race::WaypointCircuit>();
        // Negative because the slot is behind the line: 8 m back gives -8, which the circuit wraps
        // to a point shortly before the end of the lap.
        along_ = -Vec3::Distance(transform()->position(), circuit->GetRoutePoint(0).position);
    }
    void FixedUpdate() override {
        auto* car = GetComponent<vehicles::Car_Controller>();
        // While the racer is held on the grid along_ stands still, so no distance builds up before
        // the release.
        if (!car || !car->controllable) return;
        race::WaypointCircuit* circuit = FindObjectOfType<race::WaypointCircuit>();
        // along_ is never reset at the line; it grows over all laps and GetRoutePoint wraps it.
        along_ += metresPerSecond * Time::deltaTime;
        race::RoutePoint p = circuit->GetRoutePoint(along_);
        auto* body = GetComponent<Rigidbody>();
        // The lift of 0.5 is half the collider's height of 1, which puts its underside at the
        // height of the route.
        body->MovePosition(p.position + Vector3(0, 0.5f, 0));
        body->MoveRotation(Quat::LookRotation(p.direction));
    }

  private:
    float along_ = 0.0f;
};

TEST(WholeRace, CircuitIsStartedLappedAndFinishedInOrder) {
    RaceTest t;
    data::PlayerData::currency = 0;
    // The saved balance the reward is added to: 200 plus 1000 for first place makes the 1200
    // expected below.
    Prefs::SetInt(data::kCurrency, 200);
    t.Build({}, [](RaceManager& r) {
        r.totalRacers = 3;
        r.totalLaps = 3;
        r._playerSpawnPosition = RaceManager::PlayerSpawnPosition::Selected;
        // The player starts last of three, so it can only win by passing both opponents.
        r.playerStartRank = 3;
        r._aiSpawnType = RaceManager::AISpawnType::Order;
        r.raceRewards = {{1000, "GoldBikeUnlocked", ""}, {500, "", ""}, {100, "", ""}};
    });
    std::map<std::string, float> speeds = {{"TestBike", 30.0f}, {"A", 24.0f}, {"B", 20.0f}};
    Statistics* player = t.Player();
    std::map<std::string, Statistics*> byVehicle;
    for (Statistics* s : t.Racers()) {
        // Keeps the name up to its first space, so "A 2" would become "A"; without a space find
        // returns npos and substr keeps the whole name.
        const std::string vehicle =
            s->racerDetails.vehicleName.substr(0, s->racerDetails.vehicleName.find(' '));
        byVehicle[vehicle] = s;
        auto* driver = s->gameObject()->AddComponent<RouteDriver>();
        // A vehicle name that is not in the map would be inserted with speed 0, and its racer
        // would never leave the grid.
        driver->metresPerSecond = speeds[vehicle];
        auto* body = s->gameObject()->AddComponent<Rigidbody>();
        body->isKinematic = true;
        body->useGravity = false;
        s->gameObject()->AddComponent<BoxCollider>()->size = Vector3(0.8f, 1.0f, 2.0f);
    }
    ASSERT_EQ(byVehicle.size(), 3u);
    // The finish line: a thin trigger across the road at node 0.
    auto* line = t.finishLine->AddComponent<BoxCollider>();
    line->isTrigger = true;
    line->size = Vector3(0.5f, 6.0f, 20.0f);
    t.finishLine->layer = Layers::NameToLayer("Ignore Raycast");

    ASSERT_TRUE(t.harness.StepUntil([&] { return t.race->raceStarted; }, 10.0f));
    ASSERT_TRUE(t.harness.StepUntil([&] { return player->finishedRace; }, 60.0f));
    // The counter names the lap being ridden, so it reads 4 once three laps are done.
    EXPECT_EQ(player->lap, 4);
    EXPECT_EQ(player->rank, 1);
    EXPECT_TRUE(t.race->raceCompleted);
    EXPECT_EQ(Prefs::GetInt(data::kCurrency), 1200);
    EXPECT_EQ(Prefs::GetInt("GoldBikeUnlocked"), 1);

    const float lap = t.Circuit()->Length() / 30.0f;
    EXPECT_NEAR(player->bestLapCounter, lap, 0.05f);
    EXPECT_NEAR(player->prevLapCounter, lap, 0.05f);
    EXPECT_EQ(player->bestLapTime, RaceManager::FormatTime(player->bestLapCounter));
    EXPECT_NEAR(Prefs::GetFloat(std::string(data::kBestTimeFloat) + "TestTrack"), lap, 0.05f);
    // Three laps plus the run-up from the back of the grid.
    EXPECT_GT(player->totalTimeCounter, 3.0f * lap);
    // The run-up may add less than a second, which is under 30 m at the player's speed.
    EXPECT_LT(player->totalTimeCounter, 3.0f * lap + 1.0f);

    t.harness.StepSeconds(3.1f);
    EXPECT_EQ(t.race->_raceState, RaceManager::RaceState::Complete);

    // The finished player drives on; the others finish behind it in speed order.
    ASSERT_TRUE(t.harness.StepUntil(
        [&] { return byVehicle["A"]->finishedRace && byVehicle["B"]->finishedRace; }, 60.0f));
    t.harness.StepSeconds(0.6f);
    EXPECT_EQ(player->rank, 1);
    EXPECT_EQ(byVehicle["A"]->rank, 2);
    EXPECT_EQ(byVehicle["B"]->rank, 3);
    // The player's clock has to stop at its own finish: if it ran on until the others came in, it
    // would not stay below theirs.
    EXPECT_LT(player->totalTimeCounter, byVehicle["A"]->totalTimeCounter);
    EXPECT_LT(byVehicle["A"]->totalTimeCounter, byVehicle["B"]->totalTimeCounter);
    // Completion has to hold at exactly 100, even for the player, who has driven on past the
    // finish.
    for (Statistics* s : t.Racers())
        EXPECT_EQ(s->GetComponent<race::ProgressTracker>()->raceCompletion, 100.0f);
    // One reward only: the opponents' finishes pay nothing.
    EXPECT_EQ(Prefs::GetInt(data::kCurrency), 1200);
}

}  // namespace
}  // namespace race_test
