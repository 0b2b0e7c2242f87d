#include "replay/replay_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/core.h"
#include "engine/physics/rigidbody.h"
#include "harness/game_harness.h"
#include "race/statistics.h"
#include "vehicles/car_controller.h"
#include "vehicles/skidmark.h"

namespace {

using namespace engine;
using replay::ReplayManager;
using replay::ReplayState;

/// Steers its racer round a circle with ever-changing inputs, and notes what the racer looked
/// like at the start of each step (what the replay, updated before it, records).
class CircleDriver : public Component {
    ENGINE_COMPONENT(CircleDriver)
  public:
    struct Seen {
        Vector3 position;
        Quaternion rotation;
        float throttle, steer;
    };
    // Grows by one on each fixed step, even when `driving` is off, so positions in it can be
    // counted back from the end.
    std::vector<Seen> seen;
    bool driving = true;

    void FixedUpdate() override {
        auto* car = GetComponent<vehicles::Car_Controller>();
        // Noted before the new inputs are written, so an entry holds what the previous step left
        // behind.
        seen.push_back(
            {transform()->position(), transform()->rotation(), car->motorInput, car->steerInput});
        // Once driving is off nothing here writes inputs or velocities, so the driver does not
        // fight the playback for the racer.
        if (!driving) return;
        // The size already includes the entry just added, so the first call uses t = 0.01.
        // Throttle stays within 0 to 1 and steering within -1 to 1.
        const float t = static_cast<float>(seen.size()) * 0.01f;
        car->motorInput = 0.5f + 0.5f * std::sin(t);
        car->steerInput = std::cos(t);
        car->brakeInput = 0.25f;
        car->handbrakeInput = 0.75f;
        auto* body = GetComponent<Rigidbody>();
        body->SetVelocity(Vector3(10.0f * std::cos(t), 0.0f, 10.0f * std::sin(t)));
        body->SetAngularVelocity(Vector3(0.0f, 1.0f, 0.0f));
    }
};

/// A scene of a replay and `count` racers on no track, gravity off; the racer at
/// `withoutController` (if any) carries no vehicle controller.
struct ReplayScene {
    // The default of -1 equals no racer's index, so by default all of them get a controller.
    explicit ReplayScene(int count, int withoutController = -1) {
        game.BuildScene("ReplayTest", [&] {
            replay = GameObject::Create("RaceManager")->AddComponent<ReplayManager>();
            marks = GameObject::Create("Skidmarks")->AddComponent<vehicles::Skidmark>();
            for (int i = 0; i < count; ++i) {
                GameObject* racer = GameObject::Create("Racer" + std::to_string(i));
                racer->transform()->SetPosition(Vector3(4.0f * i, 1.0f, 0.0f));
                racer->AddComponent<race::Statistics>();
                auto* body = racer->AddComponent<Rigidbody>();
                // Gravity would pull the racers down, as there is no track, and angular drag would
                // eat into the turn rate that a test expects to be 1.
                body->useGravity = false;
                body->angularDrag = 0.0f;
                // Skips the driver as well, since its FixedUpdate uses the controller without
                // checking for it. `drivers` can thus be shorter than the racer list: in
                // ReplayScene(3, 1), drivers[1] belongs to Racer2.
                if (i == withoutController) continue;
                racer->AddComponent<vehicles::Car_Controller>();
                drivers.push_back(racer->AddComponent<CircleDriver>());
            }
        });
        // Runs the scene once before any recording, so a driver's log may already hold entries
        // that precede frame 0.
        game.Step();
    }
    // Leaves a finished recording of `steps` frames with the drivers off, ready for ViewReplay.
    void Record(int steps) {
        replay->GetRacersAndStartRecording(FindObjectsOfType<race::Statistics>());
        game.Step(steps, 0.01f);
        replay->StopRecording();
        for (CircleDriver* d : drivers)
            d->driving = false;
    }
    // Declared first so that it is destroyed last. The pointers below refer to objects created in
    // its scene, and this struct does not delete them.
    testing_support::GameHarness game;
    ReplayManager* replay = nullptr;
    vehicles::Skidmark* marks = nullptr;
    std::vector<CircleDriver*> drivers;
};

TEST(ReplayManager, RecordsEachRacerOnceAStepUntilStopped) {
    ReplayScene s(3, 1);
    // The list has a hundred slots before any recording; starting one cuts it to the racers found.
    EXPECT_EQ(s.replay->racers.size(), 100u);
    s.replay->GetRacersAndStartRecording(FindObjectsOfType<race::Statistics>());
    ASSERT_EQ(s.replay->racers.size(), 3u);
    EXPECT_EQ(s.replay->replayState, ReplayState::Recording);
    s.game.Step(60, 0.01f);
    s.replay->StopRecording();
    EXPECT_EQ(s.replay->replayState, ReplayState::NONE);
    EXPECT_EQ(s.replay->TotalFrames, 60);
    // Ten steps after the stop, which must add no frames to the sixty.
    s.game.Step(10, 0.01f);

    EXPECT_EQ(s.replay->racers[0].vehicleState.size(), 60u);
    // The racer keeps its slot with no frames, so the indices of those after it do not shift.
    EXPECT_EQ(s.replay->racers[1].vehicleState.size(), 0u) << "a racer without controller";
    EXPECT_EQ(s.replay->racers[2].vehicleState.size(), 60u);
    // Each frame is the racer as it stood when the step began.
    const CircleDriver& driver = *s.drivers[0];
    const auto& frames = s.replay->racers[0].vehicleState;
    ASSERT_GE(driver.seen.size(), 61u);
    // The 70 are the 60 recorded steps and the 10 after the stop. With 71 entries, for example,
    // the offset is 1 and frame 0 is compared with seen[1].
    const size_t offset = driver.seen.size() - 70;  // steps seen before recording began
    for (size_t k = 0; k < frames.size(); ++k) {
        const auto& was = driver.seen[offset + k];
        EXPECT_EQ(frames[k].Position, was.position) << k;
        EXPECT_EQ(frames[k].Rotation, was.rotation) << k;
        EXPECT_EQ(frames[k].Throttle, was.throttle) << k;
        EXPECT_EQ(frames[k].Steer, was.steer) << k;
    }
    EXPECT_EQ(frames[30].Brake, 0.25f);
    EXPECT_EQ(frames[30].Handbrake, 0.75f);
    // Frame 30 shows the velocity set one step earlier, when the log held offset + 30 entries.
    // With an offset of 1 that is 10 * cos(0.31), about 9.52.
    EXPECT_NEAR(frames[30].Velocity.x, 10.0f * std::cos(0.01f * (offset + 30)), 1e-3f);
    EXPECT_NEAR(frames[30].AngularVelocity.y, 1.0f, 1e-4f);
}

// One racer over the limit is dropped with a log line, while the last slot kept still records like
// the others.
TEST(ReplayManager, RecordsAtMostAHundredRacers) {
    ReplayScene s(101);
    s.replay->GetRacersAndStartRecording(FindObjectsOfType<race::Statistics>());
    EXPECT_EQ(s.replay->racers.size(), 100u);
    EXPECT_TRUE(s.game.log().Contains("first 100 of 101"));
    s.game.Step(3, 0.01f);
    EXPECT_EQ(s.replay->racers.back().vehicleState.size(), 3u);
}

// A recording stops where a replay file ends (every racer at the same step), with one warning,
// so the game never writes a replay it cannot read back and its memory stays bounded.
TEST(ReplayManager, RecordingStopsWhereAReplayFileEnds) {
    ReplayScene s(3);
    const size_t limit = ReplayManager::stepLimit;
    ReplayManager::stepLimit = 3 * 50 + 2;
    s.Record(80);
    ReplayManager::stepLimit = limit;
    for (const auto& racer : s.replay->racers)
        EXPECT_EQ(racer.vehicleState.size(), 50u);
    EXPECT_EQ(s.replay->TotalFrames, 50);
    EXPECT_EQ(s.game.log().Count("The replay is full"), 1);
}

TEST(ReplayManager, NothingRecordedNothingToView) {
    ReplayScene s(2);
    s.replay->StopRecording();  // as at the finish with replays switched off
    EXPECT_EQ(s.replay->TotalFrames, 0);
    s.replay->ViewReplay();
    EXPECT_EQ(s.replay->replayState, ReplayState::NONE);
    // Reports by its return value the same refusal that ViewReplay shows by leaving the state at
    // NONE.
    EXPECT_FALSE(s.replay->BeginPlaying());
}

// Backwards at any speed runs to the first frames, where normal speed (and time scale 1)
// comes back; away from speed 1 the bodies are placed directly and kinematic, at speed 1 they
// are moved through the simulation and dynamic.
TEST(ReplayManager, BackwardsStopsAtTheStartAndResumesNormalSpeed) {
    // Neither 3 nor 7 divides 80, so these speeds do not land on frame 0 by themselves. Eleven
    // steps of -7 from 80 give 3, and another would give -4, yet the frame must stay at 0 or
    // above.
    for (int speed : {-1, -3, -7}) {
        SCOPED_TRACE(speed);
        ReplayScene s(2);
        s.Record(120);
        s.replay->ViewReplay();
        ASSERT_EQ(s.replay->replayState, ReplayState::Playing);
        s.game.Step(80, 0.01f);
        ASSERT_EQ(s.replay->CurrentFrame, 80);
        s.replay->AdjustPlaybackSpeed(speed);
        // The body is switched and placed during a step, so one has to run before it is examined.
        s.game.Step(1, 0.01f);
        Rigidbody* body = s.drivers[0]->GetComponent<Rigidbody>();
        EXPECT_TRUE(body->isKinematic);
        // The pose shown is the frame's, exactly.
        const auto& frame = s.replay->racers[0].vehicleState[s.replay->CurrentFrame];
        EXPECT_EQ(body->transform()->position(), frame.Position);
        int lowest = s.replay->CurrentFrame;
        // Speed -1 needs about 80 steps to reach the start, so 100 are enough, and the bound ends
        // the loop if normal speed never returns.
        for (int i = 0; i < 100 && s.replay->PlaybackSpeed != 1; ++i) {
            s.game.Step(1, 0.01f);
            lowest = std::min(lowest, s.replay->CurrentFrame);
        }
        EXPECT_EQ(s.replay->PlaybackSpeed, 1);
        EXPECT_GE(lowest, 0);
        EXPECT_LE(lowest, 2);
        // The frame at which normal speed resumes may differ between speeds, so the advance is
        // measured from wherever it is.
        const int at = s.replay->CurrentFrame;
        s.game.Step(5, 0.01f);
        EXPECT_EQ(s.replay->CurrentFrame, at + 5);
        EXPECT_FALSE(body->isKinematic);
        EXPECT_EQ(Time::timeScale, 1.0f);
    }
}

TEST(ReplayManager, LoopsFromTheStartClearingTheMarks) {
    ReplayScene s(2);
    s.Record(50);
    s.marks->AddSkidMark(Vector3(0, 0, 0), Vector3(0, 1, 0), 1.0f, -1);
    s.marks->AddSkidMark(Vector3(0, 0, 2), Vector3(0, 1, 0), 1.0f, 0);
    // Judges by alpha: a mark counts as gone when its colours are fully transparent, whatever the
    // length of the colour list.
    auto anyMark = [&] {
        for (const Color& c : s.marks->colors())
            if (c.a > 0.0f) return true;
        return false;
    };
    // Makes sure there is something to clear; otherwise the check after the loop would pass for
    // nothing.
    ASSERT_TRUE(anyMark());
    s.replay->ViewReplay();
    s.game.Step(48, 0.01f);
    EXPECT_EQ(s.replay->CurrentFrame, 48);
    // A fraction of TotalFrames despite its name: 48 / 50 = 0.96.
    EXPECT_NEAR(s.replay->ReplayPercent, 48.0f / 50.0f, 1e-6f);
    EXPECT_EQ(s.replay->completedLoops, 0);
    s.game.Step(1, 0.01f);  // frame 49 is the end: back to 0
    EXPECT_EQ(s.replay->CurrentFrame, 0);
    EXPECT_EQ(s.replay->completedLoops, 1);
    EXPECT_FALSE(anyMark());
    s.game.Step(3, 0.01f);
    EXPECT_EQ(s.replay->CurrentFrame, 3);
    EXPECT_EQ(s.replay->replayState, ReplayState::Playing);
}

TEST(ReplayManager, PauseAndSpeedControls) {
    ReplayScene s(1);
    s.Record(300);
    s.replay->ViewReplay();
    s.game.Step(10, 0.01f);
    struct Case {
        const char* what;
        std::function<void(ReplayManager&)> press;
        int speed;
        float timeScale;
    };
    // The order matters, as each case starts from the speed the one before it left: 1, 0, 4, 1, 2,
    // 0, 1. The time scale is 0 only in a pause and stays 1 at speeds 2 and 4, so faster playback
    // skips frames and does not speed up the game clock.
    const Case cases[] = {
        {"pause", [](ReplayManager& r) { r.PauseReplay(); }, 0, 0.0f},
        {"a speed ends the pause", [](ReplayManager& r) { r.AdjustPlaybackSpeed(4); }, 4, 1.0f},
        {"the same speed again is normal speed", [](ReplayManager& r) { r.AdjustPlaybackSpeed(4); },
         1, 1.0f},
        {"another speed", [](ReplayManager& r) { r.AdjustPlaybackSpeed(2); }, 2, 1.0f},
        {"pause", [](ReplayManager& r) { r.PauseReplay(); }, 0, 0.0f},
        {"pause again resumes at 1", [](ReplayManager& r) { r.PauseReplay(); }, 1, 1.0f},
    };
    for (const Case& c : cases) {
        c.press(*s.replay);
        EXPECT_EQ(s.replay->PlaybackSpeed, c.speed) << c.what;
        EXPECT_EQ(Time::timeScale, c.timeScale) << c.what;
    }
    // Paused, the replay stands still.
    s.replay->PauseReplay();
    const int at = s.replay->CurrentFrame;
    s.game.Step(20);
    EXPECT_EQ(s.replay->CurrentFrame, at);
    s.replay->AdjustPlaybackSpeed(2);
    s.game.Step(3, 0.01f);
    // Choosing a speed also ends the pause, and three steps at speed 2 advance 3 * 2 = 6 frames.
    EXPECT_EQ(s.replay->CurrentFrame, at + 6);
}

}  // namespace
