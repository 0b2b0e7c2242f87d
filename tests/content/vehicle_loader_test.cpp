#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "content/vehicle/vehicle_loader.h"

namespace {

using content::VehicleLoader;
using nlohmann::json;

json Bike() {
    return {{"name", "Test Bike"}, {"kind", "motorbike"}, {"topSpeed", 180}, {"price", 900}};
}

TEST(VehicleLoaderTest, AcceptsAValidVehicleAndFillsDefaults) {
    auto r = VehicleLoader::LoadText(Bike().dump(), "bike.json");
    ASSERT_TRUE(r.vehicle) << r.error;
    EXPECT_EQ("Test Bike", r.vehicle->name);
    EXPECT_FALSE(r.vehicle->car);
    EXPECT_FLOAT_EQ(180.0f, r.vehicle->topSpeed);
    EXPECT_FLOAT_EQ(230.0f, r.vehicle->mass);
    EXPECT_EQ(900, r.vehicle->price);

    json car = Bike();
    car["kind"] = "car";
    car["controller"] = "physics";
    r = VehicleLoader::LoadText(car.dump(), "car.json");
    ASSERT_TRUE(r.vehicle) << r.error;
    EXPECT_TRUE(r.vehicle->car);
    EXPECT_TRUE(r.vehicle->carPhysics);
}

TEST(VehicleLoaderTest, DamagedFilesNameTheFileAndTheField) {
    struct Case {
        const char* what;
        std::function<void(json&)> damage;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"missing name", [](json& v) { v.erase("name"); }, "bad.json: name: missing"},
        {"missing kind", [](json& v) { v.erase("kind"); }, "bad.json: kind: missing"},
        {"unknown kind", [](json& v) { v["kind"] = "boat"; }, "bad.json: kind: must be one of"},
        {"controller on a bike", [](json& v) { v["controller"] = "classic"; },
         "bad.json: controller: is for cars only"},
        {"wrong type", [](json& v) { v["mass"] = "heavy"; },
         "bad.json: mass: expected a number, found text"},
        {"out of range", [](json& v) { v["topSpeed"] = 4000; },
         "bad.json: topSpeed: must be between 60 and 400"},
        {"negative price", [](json& v) { v["price"] = -5; }, "bad.json: price: must be between"},
        {"a path in the name", [](json& v) { v["name"] = "../Titan"; },
         "bad.json: name: must be at most 40 characters"},
        {"control character", [](json& v) { v["name"] = "Ti\ntan"; },
         "bad.json: name: must not contain control characters"},
        {"bad colour",
         [](json& v) {
             v["paint"] = {1, 2, 0};
         },
         "bad.json: paint[1]: expected a number from 0 to 1"},
        {"not an object", [](json& v) { v = json::array(); },
         "bad.json: (top): expected an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json v = Bike();
        c.damage(v);
        auto r = VehicleLoader::LoadText(v.dump(), "bad.json");
        EXPECT_FALSE(r.vehicle);
        EXPECT_EQ(0u, r.error.rfind(c.expected, 0)) << r.error;
    }
    auto broken = VehicleLoader::LoadText("{\"name\": \"X\",", "cut.json");
    EXPECT_FALSE(broken.vehicle);
    EXPECT_NE(std::string::npos, broken.error.find("cut.json: ")) << broken.error;
}

TEST(VehicleLoaderTest, TheShippedLineUpLoadsInOrderWithoutErrors) {
    std::vector<std::string> errors;
    const auto all = VehicleLoader::LoadAll(&errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(6u, all.size());
    EXPECT_EQ("Sparrow 300", all.front().name);
    EXPECT_EQ(0, all.front().price);
    EXPECT_EQ("Slide RS", all.back().name);
    EXPECT_TRUE(all.back().carPhysics);
}

}  // namespace
