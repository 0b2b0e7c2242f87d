#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/utf8.h"

namespace content {

/// Thrown while a data file's fields are read, to unwind with the first problem; caught by
/// `ReadJsonDocument`.
struct JsonFieldError {
    std::string field;
    std::string what;
};

/// "a number", "text", ...: how a message names the type of a value it did not expect.
const char* JsonTypeName(const nlohmann::json& v);

/// The fields of one JSON object of a data file (tracks, vehicles), each read with its type and
/// range checked: a missing required field, a value of another type or out of range, text with
/// control characters, throws a `JsonFieldError` naming the field by its path ("look.road[1]").
class JsonFields {
  public:
    using json = nlohmann::json;

    JsonFields(const json& object, std::string path) : object_(object), path_(std::move(path)) {}

    std::string Field(const std::string& key) const {
        return path_.empty() ? key : path_ + "." + key;
    }
    bool Has(const std::string& key) const { return object_.contains(key); }
    const json& Required(const std::string& key) const {
        if (!object_.contains(key)) throw JsonFieldError{Field(key), "missing"};
        return object_.at(key);
    }
    float Number(const std::string& key, std::optional<float> fallback, float lo, float hi) const {
        if (!Has(key)) {
            if (!fallback) throw JsonFieldError{Field(key), "missing"};
            return *fallback;
        }
        const json& v = object_.at(key);
        if (!v.is_number())
            throw JsonFieldError{Field(key),
                                 std::string("expected a number, found ") + JsonTypeName(v)};
        double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi)
            throw JsonFieldError{Field(key),
                                 engine::Str("must be between ", lo, " and ", hi, ", found ", d)};
        return static_cast<float>(d);
    }
    int Integer(const std::string& key, int fallback, int lo, int hi) const {
        if (!Has(key)) return fallback;
        const json& v = object_.at(key);
        if (!v.is_number_integer())
            throw JsonFieldError{Field(key),
                                 std::string("expected a whole number, found ") + JsonTypeName(v)};
        // Read as unsigned when it is one: 2^64 - 1 must not wrap round to -1.
        if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned>(hi))
            throw JsonFieldError{Field(key), engine::Str("must be between ", lo, " and ", hi,
                                                         ", found ", v.get<unsigned long long>())};
        long long i = v.get<long long>();
        if (i < lo || i > hi)
            throw JsonFieldError{Field(key),
                                 engine::Str("must be between ", lo, " and ", hi, ", found ", i)};
        return static_cast<int>(i);
    }
    std::string Text(const std::string& key, std::optional<std::string> fallback,
                     const std::vector<std::string>& allowed = {}) const {
        if (!Has(key)) {
            if (!fallback) throw JsonFieldError{Field(key), "missing"};
            return *fallback;
        }
        const json& v = object_.at(key);
        if (!v.is_string())
            throw JsonFieldError{Field(key),
                                 std::string("expected text, found ") + JsonTypeName(v)};
        std::string s = v.get<std::string>();
        if (!fallback && s.empty()) throw JsonFieldError{Field(key), "must not be empty"};
        // Names end up in lists, menus and the store's keys; a NUL or a line break would cut
        // or split them.
        if (engine::Utf8::HasControlCharacter(s))
            throw JsonFieldError{Field(key), "must not contain control characters"};
        if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), s) == allowed.end()) {
            std::string list;
            for (const auto& a : allowed)
                list += (list.empty() ? "" : ", ") + a;
            throw JsonFieldError{Field(key), "must be one of " + list + ", found \"" + s + "\""};
        }
        return s;
    }
    bool Flag(const std::string& key, bool fallback) const {
        if (!Has(key)) return fallback;
        const json& v = object_.at(key);
        if (!v.is_boolean())
            throw JsonFieldError{Field(key),
                                 std::string("expected true or false, found ") + JsonTypeName(v)};
        return v.get<bool>();
    }
    engine::Color Colour(const std::string& key, engine::Color fallback) const {
        if (!Has(key)) return fallback;
        const json& v = object_.at(key);
        if (!v.is_array() || (v.size() != 3 && v.size() != 4))
            throw JsonFieldError{Field(key),
                                 std::string("expected a colour [r, g, b] or [r, g, b, a]"
                                             ", found ") +
                                     JsonTypeName(v)};
        engine::Color c(1);
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number() || v[i].get<double>() < 0 || v[i].get<double>() > 1)
                throw JsonFieldError{Field(key) + "[" + std::to_string(i) + "]",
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
            throw JsonFieldError{Field(key), "expected [x, z]"};
        engine::Vector2 d(0);
        for (int i = 0; i < 2; ++i) {
            const double c = v[static_cast<size_t>(i)].get<double>();
            if (!std::isfinite(c) || c < -hi || c > hi)
                throw JsonFieldError{
                    Field(key) + "[" + std::to_string(i) + "]",
                    engine::Str("must be between ", -hi, " and ", hi, ", found ", c)};
            d[i] = static_cast<float>(c);
        }
        if (glm::length(d) < 1e-3f) throw JsonFieldError{Field(key), "must not be zero"};
        return glm::normalize(d);
    }
    JsonFields Object(const std::string& key) const {
        const json& v = object_.at(key);
        if (!v.is_object())
            throw JsonFieldError{Field(key),
                                 std::string("expected an object, found ") + JsonTypeName(v)};
        return JsonFields(v, Field(key));
    }

  private:
    const json& object_;
    std::string path_;
};

/// Parses `text` and hands its root to `read`. Returns "" when both went through, or the one
/// message saying what is wrong: "<fileName>: <field>: <what>" for a field `read` refused, and
/// for text that is no valid JSON the field, line and column where parsing stopped. Never throws.
std::string ReadJsonDocument(const std::string& text, const std::string& fileName,
                             const std::function<void(const nlohmann::json&)>& read);

/// The ".json" files directly in `dir`, sorted by name. A folder that cannot be listed adds
/// "<what>: cannot list <dir>" to `errors` (when given) and gives none.
std::vector<std::filesystem::path> JsonFilesIn(const std::string& dir, const std::string& what,
                                               std::vector<std::string>* errors);

}  // namespace content
