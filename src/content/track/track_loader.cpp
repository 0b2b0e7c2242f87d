#include "content/track/track_loader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/json_fields.h"
#include "content/track/centreline.h"
#include "engine/core/file_reader.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/utf8.h"

namespace content {
namespace {

using nlohmann::json;

using FieldError = JsonFieldError;
using Reader = JsonFields;

constexpr double kMaxLap = 20000.0;  ///< metres

// Words accepted for look.ground and look.runoff; asphalt is accepted for the runoff alone.
const std::vector<std::string> kGrounds{"grass", "dirt", "sand"};
const std::vector<std::string> kRunoffs{"grass", "dirt", "sand", "asphalt"};

// Nearly every field passes the value already in TrackLook as its fallback, so a look object needs
// to name only what it changes.
TrackLook ReadLook(const Reader& r) {
    TrackLook look;
    look.road = r.Colour("road", look.road);
    look.roadLine = r.Colour("roadLine", look.roadLine);
    look.kerbA = r.Colour("kerbA", look.kerbA);
    look.kerbB = r.Colour("kerbB", look.kerbB);
    look.barrier = r.Colour("barrier", look.barrier);
    look.grass = r.Colour("grass", look.grass);
    look.dirt = r.Colour("dirt", look.dirt);
    look.sand = r.Colour("sand", look.sand);
    look.skyDay = r.Colour("skyDay", look.skyDay);
    look.skyNight = r.Colour("skyNight", look.skyNight);
    look.fog = r.Colour("fog", look.fog);
    look.fogDensity = r.Number("fogDensity", look.fogDensity, 0.0f, 0.1f);
    look.ground = r.Text("ground", look.ground, kGrounds);
    look.runoff = r.Text("runoff", look.runoff, kRunoffs);
    look.hillHeight = r.Number("hillHeight", look.hillHeight, 0.0f, 200.0f);
    look.hillScale = r.Number("hillScale", look.hillScale, 10.0f, 5000.0f);
    look.sea = r.Flag("sea", look.sea);
    look.seaLevel = r.Number("seaLevel", look.seaLevel, -100.0f, 100.0f);
    // Read as a number and cut down to a whole one, so 2.9 gives 2 patches.
    look.wetPatches = static_cast<int>(r.Number("wetPatches", 0.0f, 0.0f, 40.0f));
    return look;
}

TrackDefinition Read(const json& root, const std::string& fileName) {
    if (!root.is_object()) throw FieldError{"(top level)", "expected an object"};
    Reader r(root, "");
    TrackDefinition t;
    t.file = fileName;
    t.name = r.Text("name", std::nullopt);
    t.description = r.Text("description", std::string());
    t.order = r.Integer("order", 0, -1000, 1000);
    t.width = r.Number("width", std::nullopt, 6.0f, 30.0f);
    t.runoff = r.Number("runoff", t.runoff, 0.5f, 40.0f);
    t.banking = r.Number("banking", t.banking, 0.0f, 1.0f);
    t.maxBank = r.Number("maxBank", t.maxBank, 0.0f, 25.0f);
    t.defaultLaps = r.Integer("defaultLaps", t.defaultLaps, 1, 99);
    t.defaultEnvironment = r.Integer("defaultEnvironment", t.defaultEnvironment, 0, 4);
    t.checkpointSlack = r.Number("checkpointSlack", t.checkpointSlack, 1.0f, 5.0f);
    t.referenceSpeed = r.Number("referenceSpeed", t.referenceSpeed, 40.0f, 400.0f);
    if (r.Has("look")) {
        Reader look = r.Object("look");
        t.look = ReadLook(look);
        t.look.seaDirection = look.Direction("seaDirection", t.look.seaDirection, 1e6f);
    }

    const json& cl = r.Required("centreline");
    if (!cl.is_array())
        throw FieldError{"centreline",
                         std::string("expected a list of points, found ") + JsonTypeName(cl)};
    if (static_cast<int>(cl.size()) < TrackLoader::kMinPoints)
        throw FieldError{"centreline", engine::Str("needs at least ", TrackLoader::kMinPoints,
                                                   " points, found ", cl.size())};
    if (cl.size() > static_cast<size_t>(TrackLoader::kMaxPoints))
        throw FieldError{"centreline", engine::Str("has ", cl.size(), " points; at most ",
                                                   TrackLoader::kMaxPoints, " are allowed")};
    for (size_t i = 0; i < cl.size(); ++i) {
        std::string field = "centreline[" + std::to_string(i) + "]";
        if (!cl[i].is_object())
            throw FieldError{field, std::string("expected a point {\"x\", \"z\"}, found ") +
                                        JsonTypeName(cl[i])};
        Reader p(cl[i], field);
        TrackControlPoint cp;
        cp.x = p.Number("x", std::nullopt, -20000.0f, 20000.0f);
        cp.z = p.Number("z", std::nullopt, -20000.0f, 20000.0f);
        cp.y = p.Number("y", 0.0f, -1000.0f, 1000.0f);
        cp.width = p.Number("width", -1.0f, 6.0f, 30.0f);
        if (p.Has("bank")) cp.bank = p.Number("bank", std::nullopt, -30.0f, 30.0f);
        t.centreline.push_back(cp);
    }
    double chords = 0;
    for (size_t i = 0; i < t.centreline.size(); ++i) {
        const auto& a = t.centreline[i];
        const auto& b = t.centreline[(i + 1) % t.centreline.size()];
        const double chord = std::hypot(a.x - b.x, a.z - b.z);
        if (chord < 1.0)
            throw FieldError{"centreline[" + std::to_string((i + 1) % t.centreline.size()) + "]",
                             engine::Str("lies on top of point ", i)};
        chords += chord;
    }
    // The road through the points is at least as long as the straight lines between them; a
    // loop already too long is refused before the spline is built.
    if (chords > kMaxLap)
        throw FieldError{"centreline", engine::Str("makes a lap of more than ", std::lround(chords),
                                                   " m; a lap must be 500 to 20000 m")};

    Centreline line(t);
    float clearance = t.width * 0.5f + t.runoff + 1.0f;
    for (const auto& cp : t.centreline)
        if (cp.width > 0) clearance = std::max(clearance, cp.width * 0.5f + t.runoff + 1.0f);
    auto problems = line.ShapeProblems(clearance);
    if (!problems.empty()) throw FieldError{"centreline", problems.front()};
    if (line.Length() < 500.0f || line.Length() > kMaxLap)
        throw FieldError{"centreline", engine::Str("makes a lap of ", std::lround(line.Length()),
                                                   " m; a lap must be 500 to 20000 m")};
    return t;
}

}  // namespace

std::string TrackLoader::TracksDir() {
    return engine::Resources::AssetsDir() + "/tracks";
}

TrackLoadResult TrackLoader::LoadText(const std::string& text, const std::string& fileName) {
    TrackLoadResult result;
    result.error = ReadJsonDocument(text, fileName,
                                    [&](const json& root) { result.track = Read(root, fileName); });
    return result;
}

TrackLoadResult TrackLoader::LoadFile(const std::string& path) {
    // Made valid UTF-8 because the name goes into the messages and into the track's file member.
    std::string name = engine::Utf8::Valid(std::filesystem::path(path).filename().string());
    std::string why;
    auto text = engine::FileReader::ReadRegular(path, kMaxFileBytes, &why);
    if (!text) return {std::nullopt, name + ": " + why};
    return LoadText(*text, name);
}

std::vector<TrackDefinition> TrackLoader::LoadAll(std::vector<std::string>* errors) {
    std::vector<TrackDefinition> out;
    for (const auto& f : JsonFilesIn(TracksDir(), "tracks", errors)) {
        TrackLoadResult r = LoadFile(f.string());
        if (r.track) {
            bool duplicate = false;
            for (const auto& t : out)
                duplicate = duplicate || t.name == r.track->name;
            if (duplicate) {
                if (errors)
                    errors->push_back(r.track->file + ": name: \"" + r.track->name +
                                      "\" is already the name of another track");
                continue;
            }
            out.push_back(std::move(*r.track));
        } else if (errors) {
            errors->push_back(r.error);
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const TrackDefinition& a, const TrackDefinition& b) {
                         return a.order != b.order ? a.order < b.order : a.name < b.name;
                     });
    return out;
}

}  // namespace content
