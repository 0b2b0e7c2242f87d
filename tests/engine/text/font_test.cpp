// Fonts from the data folder are read as the track loader reads tracks and checked before the
// rasteriser, which trusts every offset in them, sees a byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/resources.h"
#include "engine/text/font.h"
#include "engine/text/font_tables.h"
#include "harness/game_harness.h"

namespace {

using engine::Font;
using engine::FontTables;
namespace fs = std::filesystem;

const fs::path kShipped = fs::path(LEANLINE_BINARY).parent_path() / "assets" / "fonts";

std::vector<char32_t> Drawn() {
    std::vector<char32_t> out;
    for (char32_t c = 32; c < 127; ++c)
        out.push_back(c);
    for (char32_t c = 160; c < 0x180; ++c)
        out.push_back(c);
    return out;
}

/// A font file's bytes, with its tables found and big-endian values read and written.
struct FontBytes {
    std::string bytes;
    explicit FontBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    uint32_t Get(size_t at, int size) const {
        uint32_t v = 0;
        for (int i = 0; i < size; ++i)
            v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    }
    void Set(size_t at, int size, uint32_t v) {
        for (int i = size - 1; i >= 0; --i, v >>= 8)
            bytes[at + i] = static_cast<char>(v & 0xff);
    }
    /// The directory record of a table (its offset is at +8, its length at +12).
    size_t Record(const char* tag) const {
        for (uint32_t i = 0; i < Get(4, 2); ++i)
            if (bytes.compare(12 + 16 * i, 4, tag) == 0) return 12 + 16 * i;
        ADD_FAILURE() << "no " << tag;
        return 0;
    }
    size_t Table(const char* tag) const { return Get(Record(tag) + 8, 4); }
    /// The outline of the first glyph that has one of at least `least` bytes: (start, length).
    std::pair<size_t, size_t> Outline(size_t least) const {
        const bool longLoca = Get(Table("head") + 50, 2) == 1;
        const size_t loca = Table("loca"), glyf = Table("glyf");
        auto at = [&](size_t g) {
            return longLoca ? Get(loca + 4 * g, 4) : Get(loca + 2 * g, 2) * 2;
        };
        for (size_t g = 0; g < Get(Table("maxp") + 4, 2); ++g)
            if (at(g + 1) - at(g) >= least) return {glyf + at(g), g};
        return {0, 0};
    }
    std::string Check() const {
        return FontTables::Check(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                 Drawn());
    }
};

TEST(FontTables, TheShippedFontsPass) {
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
        EXPECT_EQ(FontBytes(kShipped / file).Check(), "") << file;
}

// Each the smallest damage that once reached the rasteriser (or would have): refused with a
// reason, never handed on.
TEST(FontTables, DamagedTablesAreRefused) {
    const FontBytes good(kShipped / "DejaVuSans.ttf");
    struct Case {
        const char* what;
        std::function<void(FontBytes&)> spoil;
    };
    const Case cases[] = {
        {"cut to 11 bytes", [](FontBytes& f) { f.bytes.resize(11); }},
        {"cut to 4 kB", [](FontBytes& f) { f.bytes.resize(4096); }},
        {"a font collection", [](FontBytes& f) { f.bytes.replace(0, 4, "ttcf"); }},
        {"CFF outlines", [](FontBytes& f) { f.bytes.replace(0, 4, "OTTO"); }},
        {"65535 tables", [](FontBytes& f) { f.Set(4, 2, 0xffff); }},
        {"a huge glyf offset", [](FontBytes& f) { f.Set(f.Record("glyf") + 8, 4, 0x7ffffff0); }},
        {"a huge cmap length", [](FontBytes& f) { f.Set(f.Record("cmap") + 12, 4, 0xfffffff0); }},
        {"no head table", [](FontBytes& f) { f.bytes.replace(f.Record("head"), 4, "hexd"); }},
        {"offset form 7", [](FontBytes& f) { f.Set(f.Table("head") + 50, 2, 7); }},
        {"no glyphs", [](FontBytes& f) { f.Set(f.Table("maxp") + 4, 2, 0); }},
        {"more glyphs than loca", [](FontBytes& f) { f.Set(f.Table("maxp") + 4, 2, 0xffff); }},
        {"no glyph metrics", [](FontBytes& f) { f.Set(f.Table("hhea") + 34, 2, 0); }},
        {"a line of no height",
         [](FontBytes& f) {
             f.Set(f.Table("hhea") + 4, 2, 0);
             f.Set(f.Table("hhea") + 6, 2, 0);
         }},
        {"loca past glyf",
         [](FontBytes& f) {
             const bool longLoca = f.Get(f.Table("head") + 50, 2) == 1;
             const size_t last = f.Get(f.Table("maxp") + 4, 2);
             if (longLoca)
                 f.Set(f.Table("loca") + 4 * last, 4, 0x7ffffff0);
             else
                 f.Set(f.Table("loca") + 2 * last, 2, 0xfff0);
         }},
        {"a glyph of 40000 contours",
         [](FontBytes& f) { f.Set(f.Outline(12).first, 2, 40000 & 0x7fff); }},
        {"a glyph box upside down (found by the fuzzer: a bitmap of negative width)",
         [](FontBytes& f) {
             const size_t at = f.Outline(12).first;
             f.Set(at + 2, 2, 500);  // xMin past xMax
             f.Set(at + 6, 2, 100);
         }},
        {"a lone point off the curve last (found by the fuzzer: a read past the points)",
         [](FontBytes& f) {
             const size_t at = f.Outline(20).first;
             f.Set(at, 2, 1);       // one contour
             f.Set(at + 10, 2, 0);  // of one point
             f.Set(at + 12, 2, 0);  // no instructions
             f.Set(at + 14, 1, 0);  // off the curve, coordinates of two bytes
         }},
        {"a glyph made of itself",
         [](FontBytes& f) {
             const auto [at, glyph] = f.Outline(16);
             f.Set(at, 2, 0xffff);       // composite
             f.Set(at + 10, 2, 0x0002);  // offsets as bytes, no more parts
             f.Set(at + 12, 2, static_cast<uint32_t>(glyph));
         }},
        {"a part it does not have",
         [](FontBytes& f) {
             const auto [at, glyph] = f.Outline(16);
             f.Set(at, 2, 0xffff);
             f.Set(at + 10, 2, 0x0002);
             f.Set(at + 12, 2, 0xfffe);
         }},
        {"no Unicode character map",
         [](FontBytes& f) {
             const size_t cmap = f.Table("cmap");
             for (uint32_t i = 0; i < f.Get(cmap + 2, 2); ++i)
                 f.Set(cmap + 4 + 8 * i, 2, 7);
         }},
        {"a character map outside cmap",
         [](FontBytes& f) {
             const size_t cmap = f.Table("cmap");
             for (uint32_t i = 0; i < f.Get(cmap + 2, 2); ++i)
                 f.Set(cmap + 4 + 8 * i + 4, 4, 0x7ffffff0);
         }},
        {"a GPOS lookup list outside GPOS",
         [](FontBytes& f) { f.Set(f.Table("GPOS") + 8, 2, 0xfff0); }},
    };
    ASSERT_EQ(good.Check(), "");
    for (const Case& c : cases) {
        FontBytes bad = good;
        c.spoil(bad);
        EXPECT_NE(bad.Check(), "") << c.what;
    }
}

// What the fuzzer found in the rasteriser, each kept as a file: refused with its reason.
TEST(FontTables, TheFuzzersFindsAreRefused) {
    const fs::path found = fs::path(LEANLINE_TEST_DATA) / "fuzz" / "font_corpus";
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"upside-down-box.ttf", "a glyph's box is upside down"},
        {"lone-off-curve-point.ttf", "a glyph ends with a lone point off its curve"},
        // A part scaled and moved past what a 16-bit point can hold.
        {"composite-placed-far-out.ttf", "a composite glyph places a part too far out"},
    };
    for (const auto& c : cases)
        EXPECT_NE(FontBytes(found / c.file).Check().find(c.reason), std::string::npos) << c.file;
}

// Whatever the damage, the check either refuses the file or the rasteriser reads only what the
// file holds (run under AddressSanitizer in CI; the fuzz target goes much further).
TEST(FontTables, FlippedBytesAreRefusedOrSafe) {
    testing_support::GameHarness game;
    const FontBytes good(kShipped / "DejaVuSans.ttf");
    const std::string dir = game.tempDir() + "/assets";
    fs::create_directories(dir + "/fonts");
    fs::create_directories(dir + "/tracks");
    engine::Resources::SetAssetsDir(dir);
    std::mt19937 random(7);
    int refused = 0;
    for (int i = 0; i < 40; ++i) {
        FontBytes bad = good;
        // Mostly the directory and the headers of the tables, where one byte moves a table.
        const size_t span = i % 2 ? bad.bytes.size() : 12 + 16 * bad.Get(4, 2);
        for (int k = 0; k < 4; ++k)
            bad.bytes[random() % span] ^= static_cast<char>(1 << (random() % 8));
        const std::string file = "flip" + std::to_string(i) + ".ttf";
        std::ofstream(dir + "/fonts/" + file, std::ios::binary) << bad.bytes;
        const bool passes = bad.Check().empty();
        refused += !passes;
        EXPECT_EQ(Font::Load(file, 16) != nullptr || !passes, true) << i;
    }
    engine::Resources::SetAssetsDir("");
    EXPECT_GT(refused, 0);
}

// A folder or a FIFO in place of a font is refused at once (the FIFO once blocked the game for
// ever), a damaged font gives way to the other shipped one, and with neither there is no font
// and one line naming the file.
TEST(FontLoading, AFontThatCannotBeUsedGivesWayToTheOther) {
    testing_support::GameHarness game;
    const std::string dir = game.tempDir() + "/assets";
    fs::create_directories(dir + "/tracks");
    fs::create_directories(dir + "/fonts");
    engine::Resources::SetAssetsDir(dir);
    const std::string regular = dir + "/fonts/DejaVuSans.ttf";
    const std::string bold = dir + "/fonts/DejaVuSans-Bold.ttf";
    fs::copy_file(kShipped / "DejaVuSans-Bold.ttf", bold);
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* says;
    };
    const Case cases[] = {
        {"a folder", [&] { fs::create_directory(regular); }, "is not a regular file"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(regular.c_str(), 0644), 0); }, "is not a regular file"},
        {"garbage", [&] { std::ofstream(regular) << "not a font at all"; }, "no font the game"},
        {"too large",
         [&] {
             std::ofstream(regular) << "x";
             fs::resize_file(regular, FontTables::kMaxFileBytes + 1);
         },
         "is larger than"},
    };
    int size = 20;
    for (const Case& c : cases) {
        fs::remove_all(regular);
        c.make();
        game.log().Clear();
        // A size not loaded before, so that no cached font answers.
        EXPECT_NE(Font::Load("DejaVuSans.ttf", ++size), nullptr) << c.what;
        EXPECT_EQ(game.log().Count("DejaVuSans.ttf"), 1) << c.what;
        EXPECT_TRUE(game.log().Contains(c.says)) << c.what;
        EXPECT_TRUE(game.log().Contains("DejaVuSans-Bold.ttf is drawn in its place")) << c.what;
    }
    fs::remove(bold);
    game.log().Clear();
    EXPECT_EQ(Font::Load("DejaVuSans.ttf", ++size), nullptr);
    EXPECT_EQ(game.log().lines().size(), 1u);
    EXPECT_TRUE(game.log().Contains("\"" + regular + "\"")) << "the file, quoted";
    engine::Resources::SetAssetsDir("");
}

}  // namespace
