#include <gtest/gtest.h>

#include <string>

#include "content/garage_links.h"

namespace {

// Only web addresses open from the garage; anything else leaves every link without one and
// says which field is wrong.
TEST(GarageLinks, WebAddressesAreReadAndAnythingElseIsRefused) {
    struct Case {
        const char* text;
        const char* error;  // "" when the file is used
        const char* privacy;
    };
    const Case cases[] = {
        {R"({"rate": "https://a.example/rate", "privacy": "http://a.example/p"})", "",
         "http://a.example/p"},
        {R"({})", "", ""},
        {R"({"privacy": "file:///etc/passwd"})", "links.json: privacy: must be a web address", ""},
        {R"({"share": "javascript:void", "privacy": "https://a.example/p"})",
         "links.json: share: must be a web address", ""},
        {R"({"rate": 7})", "links.json: rate: expected text", ""},
        {R"([1, 2])", "links.json: root: expected an object", ""},
        {R"({"rate": )", "links.json", ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const garage::MenuLinks links = content::ReadGarageLinks(c.text, "links.json", &error);
        EXPECT_EQ(0u, error.find(c.error)) << c.text << " -> " << error;
        EXPECT_EQ(std::string(c.error).empty(), error.empty()) << c.text << " -> " << error;
        EXPECT_EQ(c.privacy, links.privacy) << c.text;
    }
}

}  // namespace
