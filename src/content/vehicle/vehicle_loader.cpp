#include "content/vehicle/vehicle_loader.h"

#include <algorithm>
#include <filesystem>

#include "content/json_fields.h"
#include "engine/core/file_reader.h"
#include "engine/core/resources.h"
#include "engine/core/utf8.h"

namespace content {
namespace {

using nlohmann::json;

const std::vector<std::string> kKinds{"motorbike", "car"};
const std::vector<std::string> kCarControllers{"classic", "physics"};

VehicleModel Read(const json& root, const std::string& fileName) {
    if (!root.is_object())
        throw JsonFieldError{"(top)",
                             std::string("expected an object, found ") + JsonTypeName(root)};
    JsonFields r(root, "");
    VehicleModel v;
    v.file = fileName;
    v.name = r.Text("name", std::nullopt);
    // The name is part of the template paths ("PlayerVehicles/<name>") and of store keys.
    if (v.name.find('/') != std::string::npos || v.name.size() > 40)
        throw JsonFieldError{"name", "must be at most 40 characters, without \"/\""};
    v.description = r.Text("description", std::string());
    v.order = r.Integer("order", 0, -1000, 1000);
    v.car = r.Text("kind", std::nullopt, kKinds) == "car";
    if (v.car)
        v.carPhysics = r.Text("controller", std::string("classic"), kCarControllers) == "physics";
    else if (r.Has("controller"))
        throw JsonFieldError{"controller", "is for cars only"};
    v.price = r.Integer("price", 0, 0, 10000000);
    v.topSpeed = r.Number("topSpeed", v.topSpeed, 60, 400);
    v.engineTorque = r.Number("engineTorque", v.engineTorque, 100, 10000);
    v.mass = r.Number("mass", v.mass, 50, 5000);
    v.maxSteerAngle = r.Number("maxSteerAngle", v.maxSteerAngle, 5, 60);
    v.brakeTorque = r.Number("brakeTorque", v.brakeTorque, 100, 20000);
    v.paint = r.Colour("paint", v.paint);
    v.trim = r.Colour("trim", v.trim);
    v.riderSuit = r.Colour("riderSuit", v.riderSuit);
    v.helmet = r.Colour("helmet", v.helmet);
    return v;
}

}  // namespace

std::string VehicleLoader::VehiclesDir() {
    return engine::Resources::AssetsDir() + "/vehicles";
}

VehicleLoadResult VehicleLoader::LoadText(const std::string& text, const std::string& fileName) {
    VehicleLoadResult result;
    result.error = ReadJsonDocument(
        text, fileName, [&](const json& root) { result.vehicle = Read(root, fileName); });
    return result;
}

VehicleLoadResult VehicleLoader::LoadFile(const std::string& path) {
    const std::string name = engine::Utf8::Valid(std::filesystem::path(path).filename().string());
    std::string why;
    auto text = engine::FileReader::ReadRegular(path, kMaxFileBytes, &why);
    if (!text) return {std::nullopt, name + ": " + why};
    return LoadText(*text, name);
}

std::vector<VehicleModel> VehicleLoader::LoadAll(std::vector<std::string>* errors) {
    std::vector<VehicleModel> out;
    for (const auto& f : JsonFilesIn(VehiclesDir(), "vehicles", errors)) {
        VehicleLoadResult r = LoadFile(f.string());
        if (!r.vehicle) {
            if (errors) errors->push_back(r.error);
            continue;
        }
        const bool taken = std::any_of(out.begin(), out.end(), [&](const VehicleModel& v) {
            return v.name == r.vehicle->name;
        });
        if (taken) {
            if (errors)
                errors->push_back(r.vehicle->file + ": name: \"" + r.vehicle->name +
                                  "\" is already the name of another vehicle");
            continue;
        }
        out.push_back(std::move(*r.vehicle));
    }
    std::stable_sort(out.begin(), out.end(), [](const VehicleModel& a, const VehicleModel& b) {
        return a.order != b.order ? a.order < b.order : a.name < b.name;
    });
    return out;
}

}  // namespace content
