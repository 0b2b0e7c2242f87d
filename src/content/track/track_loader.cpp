/*
 * Turns the JSON text of a track into a checked TrackDefinition, or into one message that names
 * the file, the field and the fault. LoadAll lists the folder and hands each path to LoadFile,
 * which reads the text and passes it to LoadText; there the parsed JSON goes to Read, which takes
 * the fields out through Reader. A failed check throws FieldError, so the first problem ends the
 * read. Text that the parser rejects is parsed a second time by PathFinder to find where the fault
 * lies. Field ranges are checked before the spline is built from them.
 */
#include "content/track/track_loader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/track/centreline.h"
#include "engine/core/file_reader.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/utf8.h"

namespace content {
namespace {

using nlohmann::json;

/// Thrown inside the loader only, caught in LoadText, to unwind with the first problem.
struct FieldError {
    // Path from the top of the file, such as centreline[3].x, as Reader::Field builds it.
    std::string field;
    std::string what;
};

// Names a JSON type in the words the messages use. The default branch takes signed, unsigned and
// floating numbers together.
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

// Reads the fields of one JSON object and throws FieldError at the first that fails its check. It
// keeps a reference to the object, not a copy, so the parsed document must outlive every Reader
// made from it.
class Reader {
  public:
    Reader(const json& object, std::string path) : object_(object), path_(std::move(path)) {}

    // Path "centreline[3]" and key "x" give "centreline[3].x"; at the top level the path is empty
    // and the key stands alone.
    std::string Field(const std::string& key) const {
        return path_.empty() ? key : path_ + "." + key;
    }
    bool Has(const std::string& key) const { return object_.contains(key); }
    const json& Required(const std::string& key) const {
        if (!object_.contains(key)) throw FieldError{Field(key), "missing"};
        return object_.at(key);
    }
    // Without a fallback the field is mandatory. The fallback is returned before the range test,
    // so a caller may pass a value outside lo to hi to mean "not given", as Read does with -1 for
    // the width of a point.
    float Number(const std::string& key, std::optional<float> fallback, float lo, float hi) const {
        if (!Has(key)) {
            if (!fallback) throw FieldError{Field(key), "missing"};
            return *fallback;
        }
        const json& v = object_.at(key);
        if (!v.is_number())
            throw FieldError{Field(key), std::string("expected a number, found ") + TypeName(v)};
        double d = v.get<double>();
        // Compared as double, before narrowing, against limits widened from float. The fog density
        // limit 0.1f widens to about 0.1000000015, so a written 0.1 is accepted.
        if (!std::isfinite(d) || d < lo || d > hi)
            throw FieldError{Field(key),
                             engine::Str("must be between ", lo, " and ", hi, ", found ", d)};
        return static_cast<float>(d);
    }
    // A number counts as whole by the way it is written: 3 passes, while 3.0 is a floating number
    // to the parser and is refused. hi must not be negative, because the first comparison casts it
    // to unsigned.
    int Integer(const std::string& key, int fallback, int lo, int hi) const {
        if (!Has(key)) return fallback;
        const json& v = object_.at(key);
        if (!v.is_number_integer())
            throw FieldError{Field(key),
                             std::string("expected a whole number, found ") + TypeName(v)};
        // Read as unsigned when it is one: 2^64 - 1 must not wrap round to -1.
        if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned>(hi))
            throw FieldError{Field(key), engine::Str("must be between ", lo, " and ", hi,
                                                     ", found ", v.get<unsigned long long>())};
        long long i = v.get<long long>();
        if (i < lo || i > hi)
            throw FieldError{Field(key),
                             engine::Str("must be between ", lo, " and ", hi, ", found ", i)};
        return static_cast<int>(i);
    }
    // With no fallback the field must be present and not empty. With one, an empty text in the
    // file is let through unless the allowed words rule it out. The match with those words is
    // exact, case included.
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
        // Names end up in lists, menus and the store's keys; a NUL or a line break would cut
        // or split them.
        if (engine::Utf8::HasControlCharacter(s))
            throw FieldError{Field(key), "must not contain control characters"};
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
        // Filled with ones so that a colour of three numbers gets an alpha of 1: [0.2, 0.4, 0.6]
        // becomes (0.2, 0.4, 0.6, 1).
        engine::Color c(1);
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number() || v[i].get<double>() < 0 || v[i].get<double>() > 1)
                throw FieldError{Field(key) + "[" + std::to_string(i) + "]",
                                 "expected a number from 0 to 1"};
            c[static_cast<int>(i)] = v[i].get<float>();
        }
        return c;
    }
    /// A direction [x, z] of finite, non-zero length; its components within ±hi.
    engine::Vector2 Direction(const std::string& key, engine::Vector2 fallback, float hi) const {
        if (!Has(key)) return fallback;
        const json& v = object_.at(key);
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            throw FieldError{Field(key), "expected [x, z]"};
        engine::Vector2 d(0);
        for (int i = 0; i < 2; ++i) {
            const double c = v[static_cast<size_t>(i)].get<double>();
            if (!std::isfinite(c) || c < -hi || c > hi)
                throw FieldError{Field(key) + "[" + std::to_string(i) + "]",
                                 engine::Str("must be between ", -hi, " and ", hi, ", found ", c)};
            d[i] = static_cast<float>(c);
        }
        // A vector this short has no usable direction, and normalising it would divide by almost
        // nothing. [3, 4] has length 5 and comes back as (0.6, 0.8).
        if (glm::length(d) < 1e-3f) throw FieldError{Field(key), "must not be zero"};
        return glm::normalize(d);
    }
    // The new Reader refers into the same document and carries the longer path, so a fault inside
    // it is named like look.fog. Call Has first: for an absent key at() throws the library's
    // exception, not a FieldError.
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

// Checks the fields in the order written here, so a file with several faults reports the first in
// this order, not the first in its text. The name, the width, the centreline and the x and z of
// its points are mandatory; the rest have fallbacks.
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
                         std::string("expected a list of points, found ") + TypeName(cl)};
    if (static_cast<int>(cl.size()) < TrackLoader::kMinPoints)
        throw FieldError{"centreline", engine::Str("needs at least ", TrackLoader::kMinPoints,
                                                   " points, found ", cl.size())};
    // The count is checked before any point is read, so an oversized list costs no work per point.
    if (cl.size() > static_cast<size_t>(TrackLoader::kMaxPoints))
        throw FieldError{"centreline", engine::Str("has ", cl.size(), " points; at most ",
                                                   TrackLoader::kMaxPoints, " are allowed")};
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
        // -1 marks a point without a width of its own; the clearance loop below passes over it by
        // asking for a width above zero.
        cp.width = p.Number("width", -1.0f, 6.0f, 30.0f);
        // Zero is a real bank, so it cannot stand for "not given"; the member is left as
        // constructed when the key is absent.
        if (p.Has("bank")) cp.bank = p.Number("bank", std::nullopt, -30.0f, 30.0f);
        t.centreline.push_back(cp);
    }
    double chords = 0;
    for (size_t i = 0; i < t.centreline.size(); ++i) {
        const auto& a = t.centreline[i];
        // The index wraps, so the last point is measured against the first too. A file that closes
        // its loop by repeating the first point is refused here: with 8 points, the pair 7 and 0
        // reports that centreline[0] lies on top of point 7. Height plays no part in the distance.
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
    // Half the road, the runoff and one metre more, taken at the widest point: a 12 m road with 4
    // m of runoff gives 11, and a single point 20 m wide raises that to 15 for the whole lap.
    float clearance = t.width * 0.5f + t.runoff + 1.0f;
    for (const auto& cp : t.centreline)
        if (cp.width > 0) clearance = std::max(clearance, cp.width * 0.5f + t.runoff + 1.0f);
    auto problems = line.ShapeProblems(clearance);
    if (!problems.empty()) throw FieldError{"centreline", problems.front()};
    // The length of the spline decides. The sum of chords above is a lower bound, so a lap can
    // pass that test and still be too long here.
    if (line.Length() < 500.0f || line.Length() > kMaxLap)
        throw FieldError{"centreline", engine::Str("makes a lap of ", std::lround(line.Length()),
                                                   " m; a lap must be 500 to 20000 m")};
    return t;
}

/// Follows the field path while the text is parsed, so that a fault the parser finds (a number
/// that overflows, a stray character) is named by field as well as by line and column.
class PathFinder : public nlohmann::json_sax<json> {
  public:
    explicit PathFinder(const std::string& text) : text_(text) {}
    // Stays empty unless parse_error is called; LoadText then falls back on the text of the
    // exception.
    std::string error;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override {
        stack_.push_back({false, 0, ""});
        return true;
    }
    bool key(string_t& k) override {
        stack_.back().key = k;
        return true;
    }
    bool end_object() override { return End(); }
    bool start_array(std::size_t) override {
        stack_.push_back({true, 0, ""});
        return true;
    }
    bool end_array() override { return End(); }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& ex) override {
        // Joins the open frames from the outermost inwards. With 1e999 as the x of the second
        // point, the frames hold the key centreline, the index 1 and the key x, which gives
        // centreline[1].x. A frame whose key is empty adds nothing.
        std::string path;
        for (const auto& f : stack_)
            path += f.array ? "[" + std::to_string(f.index) + "]"
                            : (f.key.empty() ? "" : (path.empty() ? "" : ".") + f.key);
        // Counts bytes up to the fault, so a character that takes two bytes in UTF-8 moves the
        // column by two.
        size_t line = 1, column = 1;
        for (size_t i = 0; i < position && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what;
        if (ex.id == 406) {
            what = "the number " + engine::Utf8::Valid(token) + " is out of range";
        } else {
            what = ex.what();
            // The library's text puts its own position between "parse error" and the next colon.
            // That part is cut, since line and column are added below; a text without this form is
            // kept whole.
            const auto colon = what.find(": ", what.find("parse error"));
            what =
                "not valid JSON: " + (colon == std::string::npos ? what : what.substr(colon + 2));
        }
        error = (path.empty() ? "" : path + ": ") + what +
                engine::Str(" (line ", line, ", column ", column, ")");
        return false;
    }

  private:
    struct Frame {
        bool array;
        size_t index;
        std::string key;
    };
    // Runs once for each finished value. In a list the index moves on to the next element; in an
    // object the key is dropped, so that a fault between two fields is not blamed on the first. An
    // empty stack means the value was the whole document.
    bool Value() {
        if (stack_.empty()) return true;
        if (stack_.back().array)
            ++stack_.back().index;
        else
            stack_.back().key.clear();  // the field is complete
        return true;
    }
    // A closed list or object is itself one finished value of whatever holds it, so its frame goes
    // first and Value then acts on the parent.
    bool End() {
        stack_.pop_back();
        return Value();
    }
    const std::string& text_;
    std::vector<Frame> stack_;
};

}  // namespace

std::string TrackLoader::TracksDir() {
    return engine::Resources::AssetsDir() + "/tracks";
}

// The order of the handlers matters: json::exception derives from std::exception and must be
// caught before it, or the second parse would not run. FieldError derives from neither and needs a
// handler of its own.
TrackLoadResult TrackLoader::LoadText(const std::string& text, const std::string& fileName) {
    TrackLoadResult result;
    try {
        json root = json::parse(text);
        result.track = Read(root, fileName);
    } catch (const FieldError& e) {
        result.error = fileName + ": " + e.field + ": " + e.what;
    } catch (const json::exception& e) {
        // Parse the text again, following the fields, to say where the fault lies.
        PathFinder finder(text);
        // With a handler object the parser reports a fault through parse_error and returns false,
        // so the second pass does not raise the same exception again.
        json::sax_parse(text, &finder);
        result.error = fileName + ": " + (finder.error.empty() ? e.what() : finder.error);
    } catch (const std::exception& e) {
        result.error = fileName + ": " + e.what();
    }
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
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // If the folder cannot be opened, ec is set and the iterator starts at its end, so the result
    // is an empty list and one message.
    for (const auto& entry : std::filesystem::directory_iterator(TracksDir(), ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec && errors) errors->push_back("tracks: cannot list " + TracksDir());
    // The order of a directory listing is unspecified. Sorting by path settles which of two tracks
    // with the same name is kept: the one whose file sorts first.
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
    // Names are unique by now, so the order and then the name place every pair. Tracks A, C and B
    // with orders 1, 0 and 0 come out as B, C, A.
    std::stable_sort(out.begin(), out.end(),
                     [](const TrackDefinition& a, const TrackDefinition& b) {
                         return a.order != b.order ? a.order < b.order : a.name < b.name;
                     });
    return out;
}

}  // namespace content
