/*
 * Checks that the track loader turns good JSON into a track and answers bad JSON with an error
 * that says where the fault lies. Oval builds a valid document, each test spoils a copy or writes
 * its own text, and the text goes through LoadText, or a path through LoadFile. The result carries
 * a track or an error string: a refused document leaves the track empty and starts the error with
 * the file name, then the field. The expectations compare the start of that string, so rewording a
 * loader message means changing the tables here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "content/track/track_loader.h"

namespace {

using content::TrackLoader;
using nlohmann::json;

/// A small valid track: an oval of 12 points, about 1.2 km round.
json Oval() {
    // Holds just the name, the width and the points. Defaults can be checked against it, and a
    // case that writes to t["look"] creates that object on the spot.
    json t;
    t["name"] = "Test Oval";
    t["width"] = 12;
    json pts = json::array();
    for (int i = 0; i < 12; ++i) {
        // Point 0 lies at x 0, z 140 and point 3 at x 260, z 0, so neighbouring indices are
        // neighbours on the loop and indices six apart are opposite each other.
        float a = 2 * 3.14159265f * static_cast<float>(i) / 12;
        // Each inner pair begins with a string, so nlohmann::json makes an object with x and z out
        // of the list instead of an array of arrays.
        pts.push_back({{"x", 260 * std::sin(a)}, {"z", 140 * std::cos(a)}});
    }
    t["centreline"] = pts;
    return t;
}

TEST(TrackLoaderTest, AcceptsAValidTrackAndFillsDefaults) {
    auto r = TrackLoader::LoadText(Oval().dump(), "oval.json");
    // Has to be an ASSERT: the lines below dereference the track, which is empty when loading
    // fails.
    ASSERT_TRUE(r.track) << r.error;
    EXPECT_EQ("Test Oval", r.track->name);
    EXPECT_EQ(12u, r.track->centreline.size());
    EXPECT_EQ(3, r.track->defaultLaps);
    // The oval gives no bank, and the loader marks that with NaN. NaN compares unequal even to
    // itself, so the check needs isnan and not EXPECT_EQ.
    EXPECT_TRUE(std::isnan(r.track->centreline[0].bank));
}

TEST(TrackLoaderTest, DamagedFilesNameTheFileAndTheField) {
    // One way to spoil the oval: a label for failure output, the edit to make, and the text the
    // error must begin with. The expected text may stop early, as in "must be between", which
    // leaves the rest of the message free.
    struct Case {
        const char* what;
        std::function<void(json&)> damage;
        std::string expected;
    };
    std::vector<Case> cases{
        {"missing name", [](json& t) { t.erase("name"); }, "bad.json: name: missing"},
        {"missing width", [](json& t) { t.erase("width"); }, "bad.json: width: missing"},
        {"wrong type", [](json& t) { t["width"] = "wide"; },
         "bad.json: width: expected a number, found text"},
        {"out of range", [](json& t) { t["width"] = 2; }, "bad.json: width: must be between"},
        {"point field", [](json& t) { t["centreline"][3]["x"] = true; },
         "bad.json: centreline[3].x: expected a number"},
        {"point missing z", [](json& t) { t["centreline"][5].erase("z"); },
         "bad.json: centreline[5].z: missing"},
        {"not a list", [](json& t) { t["centreline"] = 5; },
         "bad.json: centreline: expected a list of points"},
        {"too few points",
         [](json& t) {
             // Erases from the end until 7 of the 12 points are left, one short of the 8 the
             // loader asks for, so the remaining indices stay as they were.
             while (t["centreline"].size() > 7)
                 t["centreline"].erase(t["centreline"].size() - 1);
         },
         "bad.json: centreline: needs at least 8 points, found 7"},
        {"crossing",
         [](json& t) {
             // Swap two points on opposite sides: the loop becomes a figure of eight.
             std::swap(t["centreline"][2], t["centreline"][8]);
         },
         "bad.json: centreline: crosses itself"},
        {"doubled point", [](json& t) { t["centreline"][4] = t["centreline"][3]; },
         "bad.json: centreline[4]: lies on top of point 3"},
        {"look colour",
         [](json& t) {
             // The list starts with a number, so it becomes a JSON array. Its middle value 2.0 is
             // the bad one, hence index 1 in the message.
             t["look"]["road"] = {0.1, 2.0, 0.1};
         },
         "bad.json: look.road[1]: expected a number from 0 to 1"},
        {"look choice", [](json& t) { t["look"]["runoff"] = "lava"; },
         "bad.json: look.runoff: must be one of grass, dirt, sand, asphalt"},
        {"laps type", [](json& t) { t["defaultLaps"] = 2.5; },
         "bad.json: defaultLaps: expected a whole number"},
        // 2^64 - 1 once wrapped round to -1 and passed the range check.
        {"huge order", [](json& t) { t["order"] = 18446744073709551615ull; },
         "bad.json: order: must be between -1000 and 1000, found 18446744073709551615"},
        // A component beyond a float's range once turned the sea's direction into NaN.
        {"sea direction overflow",
         [](json& t) {
             // 1e39 fits a double but not a float, whose largest value is about 3.4e38, so the
             // range has to be checked before the value is narrowed.
             t["look"]["seaDirection"] = {1e39, 0};
         },
         "bad.json: look.seaDirection[0]: must be between"},
        {"sea direction zero",
         [](json& t) {
             // A zero vector has no direction and cannot be normalised, though each component on
             // its own is in range.
             t["look"]["seaDirection"] = {0, 0};
         },
         "bad.json: look.seaDirection: must not be zero"},
        // A NUL cut the name short in the track list; a tab or line break split it.
        {"NUL in name", [](json& t) { t["name"] = std::string("Oval\0Two", 8); },
         "bad.json: name: must not contain control characters"},
        {"line break in description", [](json& t) { t["description"] = "one\ntwo"; },
         "bad.json: description: must not contain control characters"},
        {"too many points",
         [](json& t) {
             json pts = json::array();
             // The <= makes one point more than the limit, 2001 for a limit of 2000. If kMaxPoints
             // changes, the divisor 2001 and the numbers in the expected message must change with
             // it.
             for (int i = 0; i <= TrackLoader::kMaxPoints; ++i) {
                 float a = 2 * 3.14159265f * static_cast<float>(i) / 2001;
                 pts.push_back({{"x", 3000 * std::sin(a)}, {"z", 3000 * std::cos(a)}});
             }
             t["centreline"] = pts;
         },
         "bad.json: centreline: has 2001 points; at most 2000 are allowed"},
        // Refused from the straight lines between the points, before the road is built.
        {"lap too long",
         [](json& t) {
             // The references edit the points in place. Scaling the 1.2 km oval by 19 gives a lap
             // of over 20 km while keeping its shape, so the length is what is wrong with it.
             for (auto& p : t["centreline"]) {
                 p["x"] = p["x"].get<float>() * 19;
                 p["z"] = p["z"].get<float>() * 19;
             }
         },
         "bad.json: centreline: makes a lap of more than"},
    };
    // A fresh oval for each case keeps the faults apart; otherwise an earlier fault could be
    // reported in place of the one under test.
    for (const auto& c : cases) {
        json t = Oval();
        c.damage(t);
        auto r = TrackLoader::LoadText(t.dump(), "bad.json");
        EXPECT_FALSE(r.track) << c.what;
        // Position 0 means the error starts with the expected text; finding it further along would
        // not do.
        EXPECT_EQ(0u, r.error.find(c.expected)) << c.what << ": " << r.error;
        // The message must stay on one line, even for the case whose description holds a line
        // break.
        EXPECT_EQ(std::string::npos, r.error.find('\n')) << c.what;
    }
}

TEST(TrackLoaderTest, ShapesTheRoadCannotHave) {
    // A loop whose two long sides run 14 m apart: the roads and barriers would overlap.
    json narrow = Oval();
    // Flattens z from 140 to 7 on either side of the axis, while the road is 12 wide.
    for (auto& p : narrow["centreline"])
        p["z"] = p["z"].get<float>() * 0.05f;
    auto r = TrackLoader::LoadText(narrow.dump(), "narrow.json");
    EXPECT_FALSE(r.track);
    // Asks just for the file and the field, so the test holds whichever of the shape checks
    // refuses the loop first.
    EXPECT_NE(std::string::npos, r.error.find("narrow.json: centreline: ")) << r.error;

    // Not JSON at all, and JSON of the wrong shape.
    auto garbage = TrackLoader::LoadText("{\"name\": \"x\", ", "cut.json");
    EXPECT_EQ(0u, garbage.error.find("cut.json: not valid JSON")) << garbage.error;
    auto list = TrackLoader::LoadText("[1, 2]", "list.json");
    EXPECT_EQ(0u, list.error.find("list.json: (top level): expected an object")) << list.error;
    // The error gives the bare file name, not the directory it was looked for in.
    auto missing = TrackLoader::LoadFile("/nonexistent/track.json");
    EXPECT_EQ(0u, missing.error.find("track.json: cannot be read")) << missing.error;
}

// Covers faults met while the text is still being parsed, before there is a document to check
// fields in. The texts are written by hand because dump() could not produce them: 1e309 is beyond
// a double, whose limit is about 1.8e308. The second text also lacks a name, yet the number is
// what gets reported. A plain syntax error such as "1 2" promises no field.
TEST(TrackLoaderTest, FaultsTheParserFindsNameTheFieldAndTheLine) {
    struct Case {
        std::string text;
        std::string expected;
    };
    for (const Case& c : {
             // Once a bare exception text naming neither the field nor the line.
             Case{"{\"name\": \"x\",\n \"width\": 1e309}",
                  "odd.json: width: the number 1e309 is out of range (line 2, column"},
             Case{"{\"centreline\": [{\"x\": 1}, {\"x\": -1e400}]}",
                  "odd.json: centreline[1].x: the number -1e400 is out of range (line 1"},
             Case{"{\"name\": \"x\", \"order\": 1 2}", "odd.json: not valid JSON: "},
         }) {
        auto r = TrackLoader::LoadText(c.text, "odd.json");
        EXPECT_FALSE(r.track);
        EXPECT_EQ(0u, r.error.find(c.expected)) << c.text << "\n" << r.error;
    }
}

}  // namespace
