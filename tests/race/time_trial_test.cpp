// The time trial: the flying start and the ghost of the best lap, on the ring test track.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "race/time_trial_config.h"
#include "race/waypoint_arrow.h"
#include "replay/ghost_store.h"
#include "replay/ghost_vehicle.h"
#include "test_track.h"

namespace race_test {
namespace {

using replay::GhostVehicle;

/// A time trial on the ring with the player alone; the player carries a body, a sound, a
/// particle effect, a waypoint arrow, a brake light and a painted part, as a real vehicle does.
struct TimeTrial {
    TimeTrial() {
        t.Build({}, [](RaceManager& r) {
            r._raceType = RaceManager::RaceType::TimeTrial;
            r.totalRacers = 1;
        });
        player = t.Player();
        GameObject* go = player->gameObject();
        auto* body = go->AddComponent<Rigidbody>();
        body->useGravity = false;
        go->AddComponent<AudioSource>();
        go->AddComponent<race::WaypointArrow>();
        GameObject* flames = GameObject::Create("Flames", go->transform());
        flames->AddComponent<ParticleSystem>();
        GameObject* brake = GameObject::Create("BrakeLight", go->transform());
        go->GetComponent<vehicles::Car_Controller>()->brakelightGroup = brake;
        GameObject* paint = GameObject::Create("Paint", go->transform());
        paint->AddComponent<MeshRenderer>()->SetMaterial(std::make_shared<Material>("Standard"));
        ghost = go->GetComponent<GhostVehicle>();
        t.harness.Step();
    }
    /// A lap of `frames` recorded frames and `seconds` just completed.
    void CompleteLap(int frames, float seconds) {
        for (int i = 0; i < frames; ++i)
            ghost->vehicleState.push_back(
                replay::VehicleState(Vector3(static_cast<float>(i), 0.5f, 0.0f), Quat::identity,
                                     Vector3(100, 0, 0), Vector3(0.0f), 1.0f, 0.0f, 0.0f, 0.0f));
        player->lapTimeCounter = player->prevLapCounter = seconds;
        player->CheckForBestTime();
    }
    GameObject* Ghost() const { return t.race->activeGhostCar.Get(); }
    size_t GhostFrames() const {
        return Ghost() ? Ghost()->GetComponent<GhostVehicle>()->vehicleState.size() : 0;
    }
    RaceTest t;
    race::Statistics* player = nullptr;
    GhostVehicle* ghost = nullptr;
};

TEST(TimeTrial, TheVehicleCarriesTheFlyingStartAndTheGhost) {
    TimeTrial tt;
    EXPECT_NE(tt.player->GetComponent<race::TimeTrialConfig>(), nullptr);
    ASSERT_NE(tt.ghost, nullptr);
    EXPECT_FALSE(tt.ghost->record) << "recording starts at the line";
    EXPECT_EQ(tt.t.race->_raceState, RaceManager::RaceState::Racing);
    EXPECT_TRUE(tt.player->infiniteLaps);
}

// The line starts the run once: a second touch inside the start's second starts nothing more,
// and after it the start component is gone.
TEST(TimeTrial, TheLineStartsTheRunOnce) {
    TimeTrial tt;
    auto* start = tt.player->GetComponent<race::TimeTrialConfig>();
    tt.t.harness.StepSeconds(2.0f);
    EXPECT_EQ(tt.player->lapTimeCounter, 0.0f);
    start->TriggerEntered(tt.t.finishLine);
    EXPECT_TRUE(tt.t.race->raceStarted);
    EXPECT_TRUE(tt.ghost->record);
    tt.t.harness.StepSeconds(0.5f);
    const float timed = tt.player->lapTimeCounter;
    EXPECT_NEAR(timed, 0.5f, 0.02f);
    start->TriggerEntered(tt.t.finishLine);
    tt.t.harness.StepSeconds(0.6f);
    EXPECT_EQ(tt.player->GetComponent<race::TimeTrialConfig>(), nullptr);
    EXPECT_NEAR(tt.player->lapTimeCounter, 1.1f, 0.02f) << "the clock was not started again";
}

// The lap kept from an earlier run sets off as a ghost at the line; the copy made there carries
// no flying start of its own, so it neither starts the race again nor records.
TEST(TimeTrial, TheKeptLapRidesFromTheLine) {
    TimeTrial tt;
    replay::GhostStore::directoryOverride = tt.t.harness.tempDir() + "/ghosts";
    GhostVehicle earlier;
    for (int i = 0; i < 300; ++i)
        earlier.vehicleStateCache.push_back(
            replay::VehicleState(Vector3(0.1f * i, 0.5f, 0.0f), Quat::identity, Vector3(10, 0, 0),
                                 Vector3(0.0f), 1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(
        replay::GhostStore::Save(earlier, "TestTrack", tt.player->racerDetails.vehicleName, 42.0f));

    tt.player->GetComponent<race::TimeTrialConfig>()->TriggerEntered(tt.t.finishLine);
    GameObject* ghost = tt.Ghost();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(tt.GhostFrames(), 300u);
    EXPECT_EQ(tt.ghost->storedLapTime, 42.0f);
    tt.t.harness.Step(20, 0.01f);
    auto* playing = ghost->GetComponent<GhostVehicle>();
    EXPECT_EQ(ghost->GetComponent<race::TimeTrialConfig>(), nullptr);
    EXPECT_FALSE(playing->record);
    EXPECT_EQ(playing->vehicleState.size(), 300u);
    EXPECT_EQ(playing->CurrentFrame, 20);
    EXPECT_EQ(tt.ghost->vehicleState.size(), 20u) << "the player's first lap is being recorded";

    // A slower first lap brings the kept lap back; the file keeps the faster one.
    tt.CompleteLap(500, 50.0f);
    EXPECT_EQ(tt.GhostFrames(), 300u);
    GhostVehicle next;
    ASSERT_TRUE(
        replay::GhostStore::LoadInto(next, "TestTrack", tt.player->racerDetails.vehicleName));
    EXPECT_EQ(next.storedLapTime, 42.0f);
    // A lap that beats this run's laps but not the kept one leaves the kept lap riding.
    tt.CompleteLap(400, 45.0f);
    EXPECT_EQ(tt.GhostFrames(), 300u);
    EXPECT_EQ(tt.ghost->storedLapTime, 42.0f);
    ASSERT_TRUE(
        replay::GhostStore::LoadInto(next, "TestTrack", tt.player->racerDetails.vehicleName));
    EXPECT_EQ(next.storedLapTime, 42.0f);
    // A faster lap replaces it, on file too.
    tt.CompleteLap(200, 40.0f);
    EXPECT_EQ(tt.GhostFrames(), 200u);
    ASSERT_TRUE(
        replay::GhostStore::LoadInto(next, "TestTrack", tt.player->racerDetails.vehicleName));
    EXPECT_EQ(next.storedLapTime, 40.0f);
    replay::GhostStore::directoryOverride.clear();
}

// After every completed lap the ghost replays the best lap so far: the first lap, a faster
// one, the best again after a slower one; a tie leaves the ghost and the recording alone.
TEST(TimeTrial, TheGhostAlwaysRidesTheBestLap) {
    TimeTrial tt;
    struct Lap {
        const char* what;
        int frames;
        float seconds;
        size_t ghostFrames;
        bool newGhost;
        size_t recordingLeft;
        size_t bestFrames;
    };
    const Lap laps[] = {
        {"first lap", 50, 60.0f, 50, true, 0, 50},
        {"faster", 40, 55.0f, 40, true, 0, 40},
        {"slower", 70, 70.0f, 40, true, 0, 40},
        {"tie", 30, 55.0f, 40, false, 30, 40},
    };
    GameObject* previous = nullptr;
    for (const Lap& lap : laps) {
        tt.CompleteLap(lap.frames, lap.seconds);
        GameObject* ghost = tt.Ghost();
        ASSERT_NE(ghost, nullptr) << lap.what;
        EXPECT_EQ(tt.GhostFrames(), lap.ghostFrames) << lap.what;
        EXPECT_EQ(ghost != previous, lap.newGhost) << lap.what;
        EXPECT_EQ(tt.ghost->vehicleState.size(), lap.recordingLeft) << lap.what;
        EXPECT_EQ(tt.ghost->vehicleStateCache.size(), lap.bestFrames) << lap.what;
        previous = ghost;
        tt.t.harness.Step();
    }
    int ghosts = 0;
    for (GhostVehicle* g : FindObjectsOfType<GhostVehicle>(true))
        ghosts += g->gameObject()->name == "Ghost";
    EXPECT_EQ(ghosts, 1) << "a new ghost replaces the old one";
}

TEST(TimeTrial, TheGhostIsStrippedOfRaceLogicSoundAndLights) {
    TimeTrial tt;
    tt.CompleteLap(200, 30.0f);
    GameObject* ghost = tt.Ghost();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->name, "Ghost");
    EXPECT_EQ(ghost->tag, "Untagged");
    tt.t.harness.Step(1, 0.01f);
    EXPECT_EQ(ghost->GetComponent<race::Statistics>(), nullptr);
    EXPECT_EQ(ghost->GetComponent<race::ProgressTracker>(), nullptr);
    EXPECT_EQ(RaceManager::Racers().size(), 1u) << "the ghost takes no part in the race";
    EXPECT_TRUE(ghost->GetComponent<AudioSource>()->mute);
    EXPECT_FALSE(ghost->GetComponent<race::WaypointArrow>()->enabled());
    auto* car = ghost->GetComponent<vehicles::Car_Controller>();
    EXPECT_FALSE(car->brakelightGroup);
    EXPECT_TRUE(car->controllable) << "the ghost's controller runs on the recorded inputs";
    Transform* parts = ghost->transform();
    for (int i = 0; i < parts->childCount(); ++i) {
        GameObject* part = parts->GetChild(i)->gameObject();
        EXPECT_NE(part->name, "BrakeLight");
        if (part->name == "Flames") {
            EXPECT_FALSE(part->activeSelf());
        }
        EXPECT_EQ(part->layer, Layers::NameToLayer("IgnoreCollision")) << part->name;
    }
    // Translucent with materials of its own; the player's vehicle keeps its look.
    auto* paint = ghost->GetComponentInChildren<MeshRenderer>(true);
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->sharedMaterial()->shaderName(), "Transparent/Diffuse");
    EXPECT_FLOAT_EQ(paint->sharedMaterial()->color().a, 0.3f);
    auto* own = tt.player->GetComponentInChildren<MeshRenderer>(true);
    EXPECT_EQ(own->sharedMaterial()->shaderName(), "Standard");
    EXPECT_FLOAT_EQ(own->sharedMaterial()->color().a, 1.0f);
    EXPECT_NE(tt.player->GetComponent<vehicles::Car_Controller>()->brakelightGroup.Get(), nullptr);
    // It rides the lap from its second frame on.
    EXPECT_EQ(ghost->GetComponent<GhostVehicle>()->CurrentFrame, 1);
}

// A ghost whose frames run out removes itself: at its first step for one or two frames, else
// on the step that would show its last frame.
TEST(TimeTrial, AGhostRemovesItselfAtTheEndOfItsLap) {
    for (int frames : {1, 2, 3, 40}) {
        SCOPED_TRACE(frames);
        TimeTrial tt;
        tt.CompleteLap(frames, 30.0f);
        Ref<GameObject> ghost = tt.Ghost();
        ASSERT_TRUE(ghost);
        const int steps = std::max(1, frames - 1);
        tt.t.harness.Step(steps - 1, 0.01f);
        if (steps > 1) {
            EXPECT_TRUE(ghost);
        }
        tt.t.harness.Step(1, 0.01f);
        EXPECT_FALSE(ghost);
    }
}

}  // namespace
}  // namespace race_test
