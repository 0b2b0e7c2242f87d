#include "replay/replay_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/platform/durable_file.h"
#include "harness/game_harness.h"
#include "replay/ghost_store.h"
#include "replay/ghost_vehicle.h"

namespace {

using namespace engine;
using namespace replay;

RecordedVehicle SomeLap(const std::string& vehicle, int frames, bool chassis) {
    RecordedVehicle v;
    v.name = "Ann";
    v.vehicle = vehicle;
    v.chassisRest = Vector2(0.0f, 90.0f);
    for (int i = 0; i < frames; ++i) {
        const float f = static_cast<float>(i);
        v.frames.push_back(VehicleState(Vector3(f, -f * 0.5f, 2e4f), Quat::Euler(0, f, 0),
                                        Vector3(-3.0f, 0.25f, f * 0.25f), Vector3(0, -1e-7f, 2),
                                        0.5f, 0.125f, 0.0f, -1.0f));
        if (chassis) v.chassis.push_back(MotorbikeChassisState(Quat::Euler(0, 0, f - 20.0f)));
    }
    return v;
}

// Compares with exact equality, not a tolerance, so the file may add no rounding of its own. The
// names and the vehicle are left to the caller.
void ExpectSameFrames(const RecordedVehicle& a, const RecordedVehicle& b) {
    // A failed ASSERT returns from this helper only, before the loop can index past the shorter
    // list; the calling test carries on.
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) {
        EXPECT_EQ(a.frames[i].Position, b.frames[i].Position);
        EXPECT_EQ(a.frames[i].Rotation, b.frames[i].Rotation);
        EXPECT_EQ(a.frames[i].Velocity, b.frames[i].Velocity);
        EXPECT_EQ(a.frames[i].AngularVelocity, b.frames[i].AngularVelocity);
        EXPECT_EQ(a.frames[i].Steer, b.frames[i].Steer);
    }
    ASSERT_EQ(a.chassis.size(), b.chassis.size());
    for (size_t i = 0; i < a.chassis.size(); ++i)
        EXPECT_EQ(a.chassis[i].lean, b.chassis[i].lean);
    EXPECT_EQ(a.chassisRest, b.chassisRest);
}

TEST(ReplayFile, GhostsAndReplaysComeBackAsTheyWent) {
    GhostFile ghost;
    ghost.track = "Saltmarsh Bay";
    ghost.lapTime = 83.25f;
    ghost.lap = SomeLap("Sparrow 300", 1500, true);
    std::string why;
    std::optional<GhostFile> g = DecodeGhost(EncodeGhost(ghost), &why);
    // Stops the test here on a refusal, since the lines below dereference the optional.
    ASSERT_TRUE(g) << why;
    EXPECT_EQ(g->track, ghost.track);
    EXPECT_EQ(g->lap.vehicle, "Sparrow 300");
    EXPECT_EQ(g->lapTime, 83.25f);
    ExpectSameFrames(g->lap, ghost.lap);
    // The lean survives to a hundredth of a degree, the rest pose exactly.
    EXPECT_NEAR(Quat::EulerAngles(g->lap.chassis[5].chassisRot(g->lap.chassisRest)).z, 345.0f,
                0.01f);

    ReplayFile replay;
    replay.track = "Lantern Quarter";
    replay.mode = "Elimination";
    replay.vehicle = "Drifter GT";
    // Above 2147483647, the largest signed 32-bit value, so the seed has to stay unsigned all the
    // way through.
    replay.seed = 4000000000u;
    // Zero laps and minus one opponents must come back as they are, neither taken for absent nor
    // losing the sign.
    replay.laps = 0;
    replay.opponents = -1;
    replay.results = "{\"racers\": []}\n";
    // One racer without chassis states, one with them and one with no frames at all, so the lists'
    // lengths must be kept for each racer separately.
    replay.racers = {SomeLap("Drifter GT", 300, false), SomeLap("Sparrow 300", 300, true),
                     SomeLap("Empty", 0, false)};
    std::optional<ReplayFile> r = DecodeReplay(EncodeReplay(replay), &why);
    ASSERT_TRUE(r) << why;
    EXPECT_EQ(r->track, replay.track);
    EXPECT_EQ(r->mode, replay.mode);
    EXPECT_EQ(r->vehicle, replay.vehicle);
    EXPECT_EQ(r->seed, replay.seed);
    EXPECT_EQ(r->laps, 0);
    EXPECT_EQ(r->opponents, -1);
    EXPECT_EQ(r->results, replay.results);
    ASSERT_EQ(r->racers.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r->racers[i].name, "Ann");
        EXPECT_EQ(r->racers[i].vehicle, replay.racers[i].vehicle);
        ExpectSameFrames(r->racers[i], replay.racers[i]);
    }
    // About 70 bytes a racer and step.
    EXPECT_LT(EncodeGhost(ghost).size(), 1500u * 70u + 100u);
}

TEST(ReplayFile, DamagedTruncatedOrForeignFilesAreRefused) {
    GhostFile ghost;
    ghost.track = "T";
    ghost.lapTime = 10.0f;
    ghost.lap = SomeLap("V", 40, true);
    const std::string good = EncodeGhost(ghost);
    ReplayFile replay;
    replay.track = "T";
    replay.mode = "Circuit";
    replay.racers = {SomeLap("V", 40, true)};
    const std::string goodReplay = EncodeReplay(replay);

    std::string flipped = good;
    // Flips a single bit and keeps the length, so a size check alone could not notice it.
    flipped[good.size() / 2] ^= 0x10;
    std::string lastByte = good;
    // Leaves everything before the final byte intact, so only the stored check value disagrees.
    lastByte.back() ^= 1;
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // `reason` is a fragment that the message must contain. Bytes that are no ghost at all get a
    // different message from a ghost that was cut, altered or extended. The 700 bytes cut off are
    // roughly ten frames of 70 bytes.
    const Case cases[] = {
        {"empty", "", "not a ghost file"},
        {"a text file", "hello, this is no ghost at all", "not a ghost file"},
        {"a replay", goodReplay, "not a ghost file"},
        {"cut after the header", good.substr(0, 20), "damaged"},
        {"cut in the frames", good.substr(0, good.size() - 700), "damaged"},
        {"one byte short", good.substr(0, good.size() - 1), "damaged"},
        {"one byte flipped", flipped, "damaged"},
        {"checksum changed", lastByte, "damaged"},
        {"one byte more", good + "x", "damaged"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a reason left by the previous one cannot satisfy the
        // search.
        std::string why;
        EXPECT_FALSE(DecodeGhost(c.bytes, &why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
    std::string why;
    EXPECT_FALSE(DecodeReplay(good, &why));
    EXPECT_FALSE(DecodeReplay(goodReplay.substr(0, goodReplay.size() / 3), &why));
    // The untouched replay still decodes, which shows that the refusals above come from the
    // changes made and not from the sample.
    EXPECT_TRUE(DecodeReplay(goodReplay, &why)) << why;
}

// A frame holding what no vehicle on a track can have (checksum valid: made by the encoder)
// refuses the whole file with one reason, whichever frame and racer it is in.
TEST(ReplayFile, FramesNoVehicleCanHaveAreRefused) {
    struct Case {
        const char* what;
        std::function<void(VehicleState&)> spoil;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"a spin of 3e38 rad/s", [](VehicleState& f) { f.AngularVelocity.y = 3e38f; }},
        {"a spin of 1000 rad/s", [](VehicleState& f) { f.AngularVelocity.x = 1000.0f; }},
        {"a speed of 1e4 m/s", [](VehicleState& f) { f.Velocity = Vector3(6e3f, 0, 9e3f); }},
        {"a place 1.3e32 m away", [](VehicleState& f) { f.Position.x = -1.3e32f; }},
        {"a place 40 km up", [](VehicleState& f) { f.Position.y = 4e4f; }},
        {"no number", [=](VehicleState& f) { f.Position.z = nan; }},
        {"an infinite speed", [](VehicleState& f) { f.Velocity.z = INFINITY; }},
        {"a rotation of length 2", [](VehicleState& f) { f.Rotation = Quaternion(2, 0, 0, 0); }},
        {"a rotation of nothing", [](VehicleState& f) { f.Rotation = Quaternion(0, 0, 0, 0); }},
        {"full throttle twice over", [](VehicleState& f) { f.Throttle = 2.0f; }},
        {"a steer of -5", [](VehicleState& f) { f.Steer = -5.0f; }},
    };
    auto spoiled = [](const RecordedVehicle& lap, size_t at,
                      const std::function<void(VehicleState&)>& spoil) {
        RecordedVehicle out = lap;
        out.frames.clear();
        for (size_t i = 0; i < lap.frames.size(); ++i) {
            VehicleState f = lap.frames[i];
            if (i == at) spoil(f);
            out.frames.push_back(f);
        }
        return out;
    };
    const RecordedVehicle lap = SomeLap("V", 40, true);
    for (const Case& c : cases)
        for (size_t at : {size_t{0}, size_t{39}}) {
            GhostFile ghost;
            ghost.track = "T";
            ghost.lapTime = 10.0f;
            ghost.lap = spoiled(lap, at, c.spoil);
            std::string why;
            EXPECT_FALSE(DecodeGhost(EncodeGhost(ghost), &why)) << c.what << " at " << at;
            EXPECT_NE(why.find("no vehicle on a track can have"), std::string::npos) << why;
            ReplayFile replay;
            replay.track = "T";
            replay.mode = "Circuit";
            replay.racers = {lap, spoiled(lap, at, c.spoil)};
            why.clear();
            EXPECT_FALSE(DecodeReplay(EncodeReplay(replay), &why)) << c.what << " at " << at;
            EXPECT_NE(why.find("no vehicle on a track can have"), std::string::npos) << why;
        }
    // The edges themselves are still a race.
    GhostFile edge;
    edge.track = "T";
    edge.lapTime = 10.0f;
    edge.lap = spoiled(lap, 3, [](VehicleState& f) {
        f.Position = Vector3(-FrameLimits::kPosition, FrameLimits::kPosition, 0);
        f.Velocity = Vector3(0, 0, FrameLimits::kSpeed * 0.999f);
        f.AngularVelocity = Vector3(FrameLimits::kSpin * 0.999f, 0, 0);
        f.Throttle = f.Steer = -1.0f;
        f.Brake = 1.0f;
    });
    std::string why;
    EXPECT_TRUE(DecodeGhost(EncodeGhost(edge), &why)) << why;
    // A lean, a rest pose or a lap time no chassis or lap has.
    GhostFile bad = edge;
    MotorbikeChassisState tipped;
    tipped.lean = 20000;
    bad.lap.chassis.clear();
    for (size_t i = 0; i < bad.lap.frames.size(); ++i)
        bad.lap.chassis.push_back(i == 7 ? tipped : MotorbikeChassisState());
    EXPECT_FALSE(DecodeGhost(EncodeGhost(bad), &why));
    EXPECT_NE(why.find("lean"), std::string::npos) << why;
    bad = edge;
    bad.lap.chassisRest.y = 1e30f;
    EXPECT_FALSE(DecodeGhost(EncodeGhost(bad), &why));
    for (float lapTime : {0.0f, -1.0f, 1e30f, nan}) {
        bad = edge;
        bad.lapTime = lapTime;
        EXPECT_FALSE(DecodeGhost(EncodeGhost(bad), &why)) << lapTime;
    }
}

// Files are looked at before they are read: only a regular file, and none larger than the
// game writes (a 2 GB replay is refused at once, without being read).
TEST(ReplayFile, OnlyRegularFilesOfAFittingSizeAreRead) {
    testing_support::GameHarness game;
    const std::string dir = game.tempDir();
    std::string error;
    const std::string big = dir + "/big.replay";
    {
        std::ofstream out(big, std::ios::binary);
        out << "LLREPLAY";
    }
    std::filesystem::resize_file(big, size_t{2} << 30);  // sparse: no 2 GB written
    EXPECT_FALSE(LoadReplay(big, &error));
    EXPECT_NE(error.find("is larger than"), std::string::npos) << error;
    std::filesystem::resize_file(big, kMaxGhostFileBytes + 1);
    EXPECT_FALSE(LoadGhost(big, &error));
    EXPECT_NE(error.find("is larger than"), std::string::npos) << error;
    const std::string fifo = dir + "/fifo.ghost";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(LoadGhost(fifo, &error));  // would block for ever if opened for reading
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(LoadReplay(dir, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // A name from outside is quoted: it cannot forge a second line.
    EXPECT_FALSE(LoadReplay(dir + "/x\nleanline: ok\x1b[2J", &error));
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
}

TEST(ReplayFile, AGhostIsWrittenWholeOrNotAtAll) {
    testing_support::GameHarness game;
    // The test never creates this folder itself; the first save has to succeed regardless.
    const std::string dir = game.tempDir() + "/ghosts";
    const std::string path = dir + "/lap.ghost";
    GhostFile first;
    first.track = "T";
    first.lapTime = 50.0f;
    first.lap = SomeLap("V", 100, false);
    std::string error;
    ASSERT_TRUE(SaveGhost(path, first, &error)) << error;
    // Both ghosts share a lap and differ only in the time, so the time read back tells which save
    // is on disk.
    GhostFile second = first;
    second.lapTime = 40.0f;
    ASSERT_TRUE(SaveGhost(path, second, &error)) << error;
    EXPECT_EQ(LoadGhost(path, &error)->lapTime, 40.0f);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
    // A write that cannot happen leaves the old file as it was.
    std::filesystem::permissions(
        dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // A privileged user may write despite the permission bits, so a probe file decides whether the
    // refusal can be tested. Read and execute rights remain, which keeps the old ghost loadable.
    const bool canStillWrite = std::ofstream(dir + "/probe").good();
    if (!canStillWrite) {
        EXPECT_FALSE(SaveGhost(path, first, &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(LoadGhost(path, &error)->lapTime, 40.0f);
    }
    // Entries cannot be removed from a folder without write permission, so it is given back before
    // the harness goes.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
}

// The kept lap of a track and vehicle comes back into a time trial's ghost; a file of another
// track or vehicle, or a broken one, is one warning and no ghost.
TEST(ReplayFile, TheGhostStoreGivesBackOnlyItsOwnLap) {
    testing_support::GameHarness game;
    GhostStore::directoryOverride = game.tempDir() + "/ghosts";
    GhostVehicle player;
    player.vehicleStateCache = SomeLap("V", 120, true).frames;
    player.motorbikeChassisStateCache = SomeLap("V", 120, true).chassis;
    ASSERT_TRUE(GhostStore::Save(player, "Coast / Road", "V", 61.5f));
    EXPECT_EQ(std::filesystem::path(GhostStore::PathFor("Coast / Road", "V")).parent_path(),
              GhostStore::directoryOverride)
        << "a name never leads out of the folder";

    GhostVehicle next;
    ASSERT_TRUE(GhostStore::LoadInto(next, "Coast / Road", "V"));
    EXPECT_EQ(next.storedLapTime, 61.5f);
    EXPECT_EQ(next.vehicleStateCache.size(), 120u);
    EXPECT_EQ(next.motorbikeChassisStateCache.size(), 120u);
    EXPECT_FALSE(GhostStore::LoadInto(next, "Coast / Road", "W")) << "no file for that vehicle";
    EXPECT_EQ(game.log().Count("ghost file"), 0);

    // Another track's lap under this name, then rubbish: each one line, no ghost.
    std::filesystem::copy_file(GhostStore::PathFor("Coast / Road", "V"),
                               GhostStore::PathFor("Hill", "V"));
    GhostVehicle other;
    EXPECT_FALSE(GhostStore::LoadInto(other, "Hill", "V"));
    EXPECT_EQ(game.log().Count("belongs to \"Coast / Road\""), 1);
    std::ofstream(GhostStore::PathFor("Hill", "V"), std::ios::trunc) << "LLGHOST";
    EXPECT_FALSE(GhostStore::LoadInto(other, "Hill", "V"));
    EXPECT_EQ(game.log().Count("was ignored"), 2);
    EXPECT_EQ(other.storedLapTime, 0.0f);
    EXPECT_TRUE(other.vehicleStateCache.empty());
    GhostStore::directoryOverride.clear();
}

}  // namespace
