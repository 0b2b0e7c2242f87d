#include "content/track/track_loader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/track/centreline.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

namespace content {
namespace {

using nlohmann::json;

/// Thrown inside the loader only, caught in LoadText, to unwind with the first problem.
struct FieldError {
    std::string field;
    std::string what;
};

const char* TypeName(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "true/false";
        case json::value_t::string:
            return "text";
        case json::value_t::array:
            return "a list";
        case json::value_t::object:
            return "an object";
        default:
            return "a number";
    }
}

class Reader {
  public:
    Reader(const json& object, std::string path) : object_(object), path_(std::move(path)) {}

    std::string Field(const std::string& key) const {
        return path_.empty() ? key : path_ + "." + key;
    }
    bool Has(const std::string& key) const { return object_.contains(key); }
    const json& Required(const std::string& key) const {
        if (!object_.contains(key)) throw FieldError{Field(key), "missing"};
        return object_.at(key);
    }
    float Number(const std::string& key, std::optional<float> fallback, float lo, float hi) const {
        if (!Has(key)) {
            if (!fallback) throw FieldError{Field(key), "missing"};
            return *fallback;
        }
        const json& v = object_.at(key);
        if (!v.is_number())
            throw FieldError{Field(key), std::string("expected a number, found ") + TypeName(v)};
        double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi)
            throw FieldError{Field(key),
                             engine::Str("must be between ", lo, " and ", hi, ", found ", d)};
        return static_cast<float>(d);
    }
    int Integer(const std::string& key, int fallback, int lo, int hi) const {
        if (!Has(key)) return fallback;
        const json& v = object_.at(key);
        if (!v.is_number_integer())
            throw FieldError{Field(key),
                             std::string("expected a whole number, found ") + TypeName(v)};
        long long i = v.get<long long>();
        if (i < lo || i > hi)
            throw FieldError{Field(key),
                             engine::Str("must be between ", lo, " and ", hi, ", found ", i)};
        return static_cast<int>(i);
    }
    std::string Text(const std::string& key, std::optional<std::string> fallback,
                     const std::vector<std::string>& allowed = {}) const {
        if (!Has(key)) {
            if (!fallback) throw FieldError{Field(key), "missing"};
            return *fallback;
        }
        const json& v = object_.at(key);
        if (!v.is_string())
            throw FieldError{Field(key), std::string("expected text, found ") + TypeName(v)};
        std::string s = v.get<std::string>();
        if (!fallback && s.empty()) throw FieldError{Field(key), "must not be empty"};
        if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), s) == allowed.end()) {
            std::string list;
            for (const auto& a : allowed)
                list += (list.empty() ? "" : ", ") + a;
            throw FieldError{Field(key), "must be one of " + list + ", found \"" + s + "\""};
        }
        return s;
    }
    bool Flag(const std::string& key, bool fallback) const {
        if (!Has(key)) return fallback;
        const json& v = object_.at(key);
        if (!v.is_boolean())
            throw FieldError{Field(key),
                             std::string("expected true or false, found ") + TypeName(v)};
        return v.get<bool>();
    }
    engine::Color Colour(const std::string& key, engine::Color fallback) const {
        if (!Has(key)) return fallback;
        const json& v = object_.at(key);
        if (!v.is_array() || (v.size() != 3 && v.size() != 4))
            throw FieldError{Field(key), std::string("expected a colour [r, g, b] or [r, g, b, a]"
                                                     ", found ") +
                                             TypeName(v)};
        engine::Color c(1);
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number() || v[i].get<double>() < 0 || v[i].get<double>() > 1)
                throw FieldError{Field(key) + "[" + std::to_string(i) + "]",
                                 "expected a number from 0 to 1"};
            c[static_cast<int>(i)] = v[i].get<float>();
        }
        return c;
    }
    Reader Object(const std::string& key) const {
        const json& v = object_.at(key);
        if (!v.is_object())
            throw FieldError{Field(key), std::string("expected an object, found ") + TypeName(v)};
        return Reader(v, Field(key));
    }

  private:
    const json& object_;
    std::string path_;
};

const std::vector<std::string> kGrounds{"grass", "dirt", "sand"};
const std::vector<std::string> kRunoffs{"grass", "dirt", "sand", "asphalt"};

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
        if (look.Has("seaDirection")) {
            const json& v = root.at("look").at("seaDirection");
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
                throw FieldError{"look.seaDirection", "expected [x, z]"};
            engine::Vector2 d(v[0].get<float>(), v[1].get<float>());
            if (glm::length(d) < 1e-3f) throw FieldError{"look.seaDirection", "must not be zero"};
            t.look.seaDirection = glm::normalize(d);
        }
    }

    const json& cl = r.Required("centreline");
    if (!cl.is_array())
        throw FieldError{"centreline",
                         std::string("expected a list of points, found ") + TypeName(cl)};
    if (static_cast<int>(cl.size()) < TrackLoader::kMinPoints)
        throw FieldError{"centreline", engine::Str("needs at least ", TrackLoader::kMinPoints,
                                                   " points, found ", cl.size())};
    for (size_t i = 0; i < cl.size(); ++i) {
        std::string field = "centreline[" + std::to_string(i) + "]";
        if (!cl[i].is_object())
            throw FieldError{
                field, std::string("expected a point {\"x\", \"z\"}, found ") + TypeName(cl[i])};
        Reader p(cl[i], field);
        TrackControlPoint cp;
        cp.x = p.Number("x", std::nullopt, -20000.0f, 20000.0f);
        cp.z = p.Number("z", std::nullopt, -20000.0f, 20000.0f);
        cp.y = p.Number("y", 0.0f, -1000.0f, 1000.0f);
        cp.width = p.Number("width", -1.0f, 6.0f, 30.0f);
        if (p.Has("bank")) cp.bank = p.Number("bank", std::nullopt, -30.0f, 30.0f);
        t.centreline.push_back(cp);
    }
    for (size_t i = 0; i < t.centreline.size(); ++i) {
        const auto& a = t.centreline[i];
        const auto& b = t.centreline[(i + 1) % t.centreline.size()];
        if (std::hypot(a.x - b.x, a.z - b.z) < 1.0f)
            throw FieldError{"centreline[" + std::to_string((i + 1) % t.centreline.size()) + "]",
                             engine::Str("lies on top of point ", i)};
    }

    Centreline line(t);
    float clearance = t.width * 0.5f + t.runoff + 1.0f;
    for (const auto& cp : t.centreline)
        if (cp.width > 0) clearance = std::max(clearance, cp.width * 0.5f + t.runoff + 1.0f);
    auto problems = line.ShapeProblems(clearance);
    if (!problems.empty()) throw FieldError{"centreline", problems.front()};
    if (line.Length() < 500.0f || line.Length() > 20000.0f)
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
    try {
        json root = json::parse(text);
        result.track = Read(root, fileName);
    } catch (const FieldError& e) {
        result.error = fileName + ": " + e.field + ": " + e.what;
    } catch (const json::parse_error& e) {
        // nlohmann's own text carries the line and column of the fault.
        std::string what = e.what();
        auto pos = what.find("parse error");
        result.error =
            fileName + ": not valid JSON: " + (pos == std::string::npos ? what : what.substr(pos));
    } catch (const std::exception& e) {
        result.error = fileName + ": " + e.what();
    }
    return result;
}

TrackLoadResult TrackLoader::LoadFile(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, name + ": cannot be read (" + path + ")"};
    std::ostringstream text;
    text << in.rdbuf();
    TrackLoadResult r = LoadText(text.str(), name);
    return r;
}

std::vector<TrackDefinition> TrackLoader::LoadAll(std::vector<std::string>* errors) {
    std::vector<TrackDefinition> out;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TracksDir(), ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec && errors) errors->push_back("tracks: cannot list " + TracksDir());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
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
