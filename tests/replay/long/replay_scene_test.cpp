// Replays and time trials on a shipped track, with real motorbikes driven by the AI.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "app/quick_race.h"
#include "cameras/camera_manager.h"
#include "cameras/player_camera.h"
#include "content/content.h"
#include "control/player_control.h"
#include "data/pref_keys.h"
#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/prefs.h"
#include "harness/game_harness.h"
#include "race/race_manager.h"
#include "race/spawnpoint_container.h"
#include "race/statistics.h"
#include "race/time_trial_config.h"
#include "replay/ghost_store.h"
#include "replay/ghost_vehicle.h"
#include "replay/replay_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "ui/race_ui.h"
#include "vehicles/motorbike_controller.h"

namespace {

using namespace engine;
using race::RaceManager;
using replay::ReplayManager;

constexpr const char* kTrack = "Lantern Quarter";

/// A quick race on the shortest shipped track, every racer on the AI.
struct TrackRace {
    explicit TrackRace(const std::string& mode, int opponents, unsigned seed = 7) : game(seed) {
        content::RegisterAll();
        control::PlayerControl::autopilot = true;
        replay::GhostStore::directoryOverride = game.tempDir() + "/ghosts";
        // A rider who has done the tutorial: no hint slows the race down while it is recorded.
        Prefs::SetInt(data::kTutorial, 1);
        Prefs::SetString(data::kRaceType, mode);
        Prefs::SetInt(data::kOpponents, opponents);
        Prefs::SetInt(data::kLaps, 1);
        game.LoadScene(kTrack);
        game.Step();
    }
    ~TrackRace() {
        control::PlayerControl::autopilot = false;
        replay::GhostStore::directoryOverride.clear();
    }
    race::Statistics* Player() const {
        for (race::Statistics* s : RaceManager::Racers())
            if (s->CompareTag("Player")) return s;
        return nullptr;
    }
    testing_support::GameHarness game;
};

// Every racer of a played-back race rides where it rode in the race: each shown frame puts the
// body where the live race had it one physics step later, give or take what the physics step
// adds on top of the recorded velocity. (The simulated poses are compared; what is drawn lies
// between the last two of them.)
TEST(ReplayScene, PlaybackRidesTheRecordedPath) {
    TrackRace t("Circuit", 2);
    ASSERT_TRUE(t.game.StepUntil([] { return RaceManager::instance->raceStarted; }, 30.0f));
    ReplayManager* replay = ReplayManager::instance.Get();
    ASSERT_NE(replay, nullptr);
    ASSERT_EQ(replay->replayState, replay::ReplayState::Recording);
    const auto racers = RaceManager::Racers();
    ASSERT_EQ(replay->racers.size(), racers.size());

    // Live positions keyed by the number of frames recorded when they were taken.
    std::vector<std::map<size_t, Vector3>> live(racers.size());
    for (int frame = 0; frame < 125 * 8; ++frame) {
        t.game.Step();
        for (size_t i = 0; i < racers.size(); ++i)
            live[i][replay->racers[i].vehicleState.size()] =
                racers[i]->GetComponent<Rigidbody>()->position();
    }
    replay->StopRecording();
    EXPECT_EQ(replay->TotalFrames, static_cast<int>(replay->racers[0].vehicleState.size()));
    EXPECT_GT(replay->TotalFrames, 790);
    replay->ViewReplay();
    EXPECT_EQ(RaceManager::instance->_raceState, RaceManager::RaceState::Replay);

    float worst = 0.0f;
    int compared = 0;
    while (replay->CurrentFrame < replay->TotalFrames - 5) {
        t.game.Step(1, 0.01f);
        const size_t shown = static_cast<size_t>(replay->CurrentFrame);
        for (size_t i = 0; i < racers.size(); ++i) {
            auto at = live[i].find(shown + 1);
            if (at == live[i].end()) continue;
            const float d =
                Vec3::Distance(racers[i]->GetComponent<Rigidbody>()->position(), at->second);
            worst = std::max(worst, d);
            ++compared;
        }
    }
    EXPECT_GT(compared, 1500);
    EXPECT_LT(worst, 0.05f);
    // The inputs go back into the controllers as they were recorded.
    const auto& frames = replay->racers[0].vehicleState;
    auto* bike = racers[0]->GetComponent<vehicles::Motorbike_Controller>();
    ASSERT_NE(bike, nullptr);
    EXPECT_EQ(bike->motorInput, frames[static_cast<size_t>(replay->CurrentFrame)].Throttle);
    EXPECT_TRUE(bike->replayPlaying);
}

// The race's results without the two facts that tell the moment they are read (time since the
// finish, current speed), which go on changing behind the results screen.
std::string RaceResults() {
    nlohmann::json results = nlohmann::json::parse(app::ResultsJson(kTrack, "Circuit", 7));
    for (auto& racer : results["racers"]) {
        racer.erase("sinceFinish");
        racer.erase("speed");
    }
    return results.dump(2);
}

// After the finish the replay waits for the last racer, then plays behind the results with the
// cinematic camera, looping; the results stay as the race left them, and the replay panel's
// exit returns to them with the replay still running.
TEST(ReplayScene, TheReplayPlaysBehindTheResultsWithoutChangingThem) {
    TrackRace t("Circuit", 1);
    RaceManager* race = RaceManager::instance.Get();
    ReplayManager* replay = ReplayManager::instance.Get();
    ASSERT_TRUE(race->autoStartReplay);
    race::Statistics* player = t.Player();
    ASSERT_TRUE(t.game.StepUntil([&] { return player->finishedRace; }, 400.0f));
    ASSERT_TRUE(t.game.StepUntil([] { return app::RaceIsOver(); }, 400.0f));
    const std::string results = RaceResults();
    ASSERT_TRUE(t.game.StepUntil(
        [&] { return replay->replayState == replay::ReplayState::Playing; }, 10.0f));
    // The recording went on until every racer was in, and a moment past.
    const int recorded = replay->TotalFrames;
    EXPECT_GT(recorded, 3000);
    EXPECT_EQ(race->_raceState, RaceManager::RaceState::Complete);
    auto* cams = cameras::CameraManager::instance.Get();
    EXPECT_TRUE(cams->cinematicCamera->enabled());
    EXPECT_FALSE(cams->playerCamera->enabled());
    EXPECT_TRUE(cameras::PlayerCamera::replayPlaying && cameras::PlayerCamera::replayPlaying());

    t.game.StepSeconds(15.0f);
    EXPECT_EQ(RaceResults(), results);
    EXPECT_EQ(replay->TotalFrames, recorded);

    // On request: the panel, then back to the results with the replay going on.
    replay->ViewReplay();
    EXPECT_EQ(race->_raceState, RaceManager::RaceState::Replay);
    EXPECT_TRUE(hud::RaceUI::instance->replayPanel->activeSelf());
    cams->SwicthBetweenReplayCameras();
    EXPECT_TRUE(cams->playerCamera->enabled());
    t.game.Step(10);
    EXPECT_GT(hud::RaceUI::instance->progressBar->fillAmount, 0.0f);
    EXPECT_NEAR(hud::RaceUI::instance->progressBar->fillAmount, replay->ReplayPercent, 0.01f);
    replay->ExitReplay();
    EXPECT_EQ(race->_raceState, RaceManager::RaceState::Complete);
    EXPECT_TRUE(hud::RaceUI::instance->raceCompletePanel->activeSelf());
    const int at = replay->CurrentFrame;
    t.game.StepSeconds(1.0f);
    EXPECT_GT(replay->CurrentFrame, at);
    EXPECT_EQ(RaceResults(), results);
}

// Asked for while racers are still on the track (the recording still going), the replay behind
// the results waits for the last of them and the recording's end, and then holds every finish.
TEST(ReplayScene, TheReplayBehindTheResultsWaitsForTheRecordingToEnd) {
    TrackRace t("Circuit", 3);
    RaceManager* race = RaceManager::instance.Get();
    ReplayManager* replay = ReplayManager::instance.Get();
    race->autoStartReplay = false;
    auto anyIn = [] {
        for (const race::Statistics* s : RaceManager::Racers())
            if (s->finishedRace) return true;
        return false;
    };
    ASSERT_TRUE(t.game.StepUntil(anyIn, 400.0f));
    ASSERT_FALSE(RaceManager::EveryRacerIsIn());
    EXPECT_EQ(replay->replayState, replay::ReplayState::Recording);
    race->AutoStartReplay();
    ASSERT_TRUE(t.game.StepUntil(
        [&] { return replay->replayState == replay::ReplayState::Playing; }, 120.0f));
    float lastIn = 0.0f;
    for (const race::Statistics* s : RaceManager::Racers())
        lastIn = std::max(lastIn, s->totalTimeCounter);
    EXPECT_GE(replay->TotalFrames * 0.01f, lastIn) << "the last finish is in the replay";
}

// The flying start: the bike rolls up to the line in `Racing` with the clocks at zero, the timed
// run begins at the line with "GO!", the start component goes, and the first completed lap
// sends a translucent ghost of it off with the player, passing through the player's bike.
TEST(ReplayScene, TimeTrialStartsAtTheLineAndTheGhostFollowsTheFirstLap) {
    TrackRace t("TimeTrial", 0);
    RaceManager* race = RaceManager::instance.Get();
    race::Statistics* player = t.Player();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->GetComponent<race::TimeTrialConfig>(), nullptr);
    auto* ghostSide = player->GetComponent<replay::GhostVehicle>();
    ASSERT_NE(ghostSide, nullptr);

    t.game.StepSeconds(1.0f);
    EXPECT_EQ(race->_raceState, RaceManager::RaceState::Racing);
    EXPECT_FALSE(race->raceStarted);
    EXPECT_EQ(hud::RaceUI::instance->racingUI.raceInfo->text, "Auto Drive...");
    EXPECT_GT(Vec3::Magnitude(player->GetComponent<Rigidbody>()->velocity()), 3.0f);
    EXPECT_EQ(player->lapTimeCounter, 0.0f);
    EXPECT_EQ(player->totalTimeCounter, 0.0f);

    ASSERT_TRUE(t.game.StepUntil([&] { return race->raceStarted; }, 30.0f));
    EXPECT_TRUE(ghostSide->record);
    EXPECT_EQ(player->lap, 1);
    t.game.StepSeconds(1.5f);
    EXPECT_EQ(player->GetComponent<race::TimeTrialConfig>(), nullptr);
    EXPECT_NEAR(player->lapTimeCounter, 1.5f, 0.05f);
    EXPECT_EQ(GameObject::Find("Ghost"), nullptr);

    ASSERT_TRUE(t.game.StepUntil([&] { return player->lap == 2; }, 400.0f));
    const float lap = player->bestLapCounter;
    EXPECT_GT(lap, 30.0f);
    t.game.Step();
    GameObject* ghost = GameObject::Find("Ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost, race->activeGhostCar.Get());
    EXPECT_EQ(ghost->GetComponent<race::Statistics>(), nullptr);
    for (Transform* part : race::DescendantsInOrder(ghost->transform()))
        EXPECT_TRUE(Physics::GetIgnoreLayerCollision(player->gameObject()->layer,
                                                     part->gameObject()->layer))
            << part->gameObject()->name;
    // It sets off with the player and keeps to the player's first lap.
    t.game.StepSeconds(3.0f);
    EXPECT_LT(Vec3::Distance(ghost->transform()->position(), player->transform()->position()),
              15.0f);
    // The best lap is kept on file for the next run.
    replay::GhostVehicle probe;
    EXPECT_TRUE(replay::GhostStore::LoadInto(probe, kTrack, player->racerDetails.vehicleName));
    EXPECT_NEAR(probe.storedLapTime, lap, 0.02f);
    EXPECT_NEAR(static_cast<float>(probe.vehicleStateCache.size()), lap * 100.0f, 3.0f);
}

}  // namespace
