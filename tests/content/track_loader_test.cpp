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
    json t;
    t["name"] = "Test Oval";
    t["width"] = 12;
    json pts = json::array();
    for (int i = 0; i < 12; ++i) {
        float a = 2 * 3.14159265f * static_cast<float>(i) / 12;
        pts.push_back({{"x", 260 * std::sin(a)}, {"z", 140 * std::cos(a)}});
    }
    t["centreline"] = pts;
    return t;
}

TEST(TrackLoaderTest, AcceptsAValidTrackAndFillsDefaults) {
    auto r = TrackLoader::LoadText(Oval().dump(), "oval.json");
    ASSERT_TRUE(r.track) << r.error;
    EXPECT_EQ("Test Oval", r.track->name);
    EXPECT_EQ(12u, r.track->centreline.size());
    EXPECT_EQ(3, r.track->defaultLaps);
    EXPECT_TRUE(std::isnan(r.track->centreline[0].bank));
}

TEST(TrackLoaderTest, DamagedFilesNameTheFileAndTheField) {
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
             t["look"]["road"] = {0.1, 2.0, 0.1};
         },
         "bad.json: look.road[1]: expected a number from 0 to 1"},
        {"look choice", [](json& t) { t["look"]["runoff"] = "lava"; },
         "bad.json: look.runoff: must be one of grass, dirt, sand, asphalt"},
        {"laps type", [](json& t) { t["defaultLaps"] = 2.5; },
         "bad.json: defaultLaps: expected a whole number"},
    };
    for (const auto& c : cases) {
        json t = Oval();
        c.damage(t);
        auto r = TrackLoader::LoadText(t.dump(), "bad.json");
        EXPECT_FALSE(r.track) << c.what;
        EXPECT_EQ(0u, r.error.find(c.expected)) << c.what << ": " << r.error;
        EXPECT_EQ(std::string::npos, r.error.find('\n')) << c.what;
    }
}

TEST(TrackLoaderTest, ShapesTheRoadCannotHave) {
    // A loop whose two long sides run 14 m apart: the roads and barriers would overlap.
    json narrow = Oval();
    for (auto& p : narrow["centreline"])
        p["z"] = p["z"].get<float>() * 0.05f;
    auto r = TrackLoader::LoadText(narrow.dump(), "narrow.json");
    EXPECT_FALSE(r.track);
    EXPECT_NE(std::string::npos, r.error.find("narrow.json: centreline: ")) << r.error;

    // Not JSON at all, and JSON of the wrong shape.
    auto garbage = TrackLoader::LoadText("{\"name\": \"x\", ", "cut.json");
    EXPECT_EQ(0u, garbage.error.find("cut.json: not valid JSON")) << garbage.error;
    auto list = TrackLoader::LoadText("[1, 2]", "list.json");
    EXPECT_EQ(0u, list.error.find("list.json: (top level): expected an object")) << list.error;
    auto missing = TrackLoader::LoadFile("/nonexistent/track.json");
    EXPECT_EQ(0u, missing.error.find("track.json: cannot be read")) << missing.error;
}

}  // namespace
