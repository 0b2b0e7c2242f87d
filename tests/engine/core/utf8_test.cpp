#include <gtest/gtest.h>

#include <string>

#include "engine/core/utf8.h"

namespace {

using engine::Utf8;

TEST(Utf8Test, InvalidBytesAreReplacedAndValidTextIsKept) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string in;
        std::string out;
    };
    // Each rejected byte gives one replacement character, so a three-byte surrogate turns into
    // three of them, while a good byte after a broken lead, such as the bracket, is kept.
    for (const Case& c : {
             Case{"Kovač 1000 km/h °", "Kovač 1000 km/h °"},
             Case{"\xF0\x9F\x8F\x8D bike", "\xF0\x9F\x8F\x8D bike"},  // four bytes
             Case{"A\xff", "A" + r},                                  // stray byte
             Case{"\xC3", r},                                         // cut short at the end
             Case{"\xC3(", r + "("},                                  // cut short inside
             Case{"\xC0\xAF", r + r},                                 // overlong '/'
             Case{"\xED\xA0\x80", r + r + r},                         // surrogate
             Case{"\xF4\x90\x80\x80", r + r + r + r},                 // beyond U+10FFFF
         }) {
        EXPECT_EQ(c.out, Utf8::Valid(c.in)) << c.in;
        // IsValid must agree with Valid: true exactly when the repair changes nothing.
        EXPECT_EQ(c.in == c.out, Utf8::IsValid(c.in)) << c.in;
        EXPECT_TRUE(Utf8::IsValid(Utf8::Valid(c.in))) << c.in;
    }
}

TEST(Utf8Test, ControlCharactersAreFound) {
    // The explicit length 3 keeps the zero byte, where a plain C string would end after the a.
    // U+0085 shows that two-byte control characters count too.
    for (const std::string& s :
         {std::string("a\0b", 3), std::string("tab\there"), std::string("line\n"),
          std::string("del\x7f"), std::string("c1 \xC2\x85")})
        EXPECT_TRUE(Utf8::HasControlCharacter(s)) << s;
    // U+00A0 and U+00B0 share the lead byte C2 with U+0085 but lie past the control range, so
    // testing the lead byte alone would be wrong.
    for (const std::string& s :
         {std::string("Saltmarsh Bay"), std::string("Kovač °"), std::string("\xC2\xA0nbsp")})
        EXPECT_FALSE(Utf8::HasControlCharacter(s)) << s;
}

}  // namespace

// Text from files and the command line goes into log and error lines quoted: nothing in it can
// end the line, start an escape sequence or look like the closing quote.
TEST(Utf8Test, QuotedTextStaysOnOneSafeLine) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : {
             Case{"Lantern Quarter", "\"Lantern Quarter\""},
             Case{"Kovač", "\"Kovač\""},
             Case{"a\nleanline: forged", "\"a\\nleanline: forged\""},
             Case{"\x1b[2J", "\"\\x1B[2J\""},
             Case{"\xff", "\"\\xFF\""},
             Case{"\xc2\x9b"
                  "31m",
                  "\"\\xC2\\x9B31m\""},
             Case{"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
             Case{"\t\r\x7f", "\"\\t\\r\\x7F\""},
             Case{"", "\"\""},
         })
        EXPECT_EQ(engine::Utf8::Quoted(c.in), c.out) << c.in;
}
