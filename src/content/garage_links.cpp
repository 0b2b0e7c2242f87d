#include "content/garage_links.h"

#include "content/json_fields.h"
#include "engine/core/file_reader.h"
#include "engine/core/resources.h"

namespace content {

namespace {

/// A links file is a few lines; anything much larger is not one.
constexpr size_t kMaxLinksBytes = 16 * 1024;

std::string Address(const JsonFields& fields, const std::string& key) {
    std::string url = fields.Text(key, std::string());
    // Only web pages open from here: the browser gets no file paths or other schemes.
    if (!url.empty() && url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
        throw JsonFieldError{fields.Field(key), "must be a web address (http:// or https://)"};
    return url;
}

}  // namespace

garage::MenuLinks ReadGarageLinks(const std::string& text, const std::string& fileName,
                                  std::string* error) {
    garage::MenuLinks links;
    const std::string why = ReadJsonDocument(text, fileName, [&](const nlohmann::json& root) {
        if (!root.is_object())
            throw JsonFieldError{"root",
                                 std::string("expected an object, found ") + JsonTypeName(root)};
        const JsonFields fields(root, "");
        garage::MenuLinks read;
        read.rate = Address(fields, "rate");
        read.more = Address(fields, "more");
        read.privacy = Address(fields, "privacy");
        read.share = Address(fields, "share");
        links = read;
    });
    if (error) *error = why;
    return links;
}

garage::MenuLinks LoadGarageLinks() {
    const std::string path = engine::Resources::AssetsDir() + "/links.json";
    std::string why;
    auto text = engine::FileReader::ReadRegular(path, kMaxLinksBytes, &why);
    if (!text) {
        engine::Log::Warning("links.json: " + why + "; the garage's links have no address");
        return {};
    }
    garage::MenuLinks links = ReadGarageLinks(*text, "links.json", &why);
    if (!why.empty()) engine::Log::Warning(why + "; the garage's links have no address");
    return links;
}

}  // namespace content
