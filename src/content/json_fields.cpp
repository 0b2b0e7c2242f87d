#include "content/json_fields.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/utf8.h"

namespace content {

using nlohmann::json;

const char* JsonTypeName(const json& v) {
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

namespace {

/// Follows the field path while the text is parsed, so that a fault the parser finds (a number
/// that overflows, a stray character) is named by field as well as by line and column.
class PathFinder : public nlohmann::json_sax<json> {
  public:
    explicit PathFinder(const std::string& text) : text_(text) {}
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
        std::string path;
        for (const auto& f : stack_)
            path += f.array ? "[" + std::to_string(f.index) + "]"
                            : (f.key.empty() ? "" : (path.empty() ? "" : ".") + f.key);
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
    bool Value() {
        if (stack_.empty()) return true;
        if (stack_.back().array)
            ++stack_.back().index;
        else
            stack_.back().key.clear();  // the field is complete
        return true;
    }
    bool End() {
        stack_.pop_back();
        return Value();
    }
    const std::string& text_;
    std::vector<Frame> stack_;
};

}  // namespace

std::string ReadJsonDocument(const std::string& text, const std::string& fileName,
                             const std::function<void(const json&)>& read) {
    try {
        read(json::parse(text));
    } catch (const JsonFieldError& e) {
        return fileName + ": " + e.field + ": " + e.what;
    } catch (const json::exception& e) {
        // Parse the text again, following the fields, to say where the fault lies.
        PathFinder finder(text);
        json::sax_parse(text, &finder);
        return fileName + ": " + (finder.error.empty() ? e.what() : finder.error);
    } catch (const std::exception& e) {
        return fileName + ": " + e.what();
    }
    return "";
}

std::vector<std::filesystem::path> JsonFilesIn(const std::string& dir, const std::string& what,
                                               std::vector<std::string>* errors) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec && errors) errors->push_back(what + ": cannot list " + dir);
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace content
