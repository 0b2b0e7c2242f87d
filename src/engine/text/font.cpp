#include "engine/text/font.h"

// Private copy of the rasteriser; the parts we do not call are expected to go unused.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "engine/core/file_reader.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/utf8.h"
#include "engine/text/font_tables.h"

namespace engine {

namespace {

// Printable ASCII, Latin-1 and Latin Extended-A cover the game's texts (racer names such as
// "Kovač", units, the degree sign).
constexpr int kFirstAscii = 32, kAsciiCount = 95;
// 224 codepoints, 160 to 383; the end 0x180 is exclusive.
constexpr int kFirstLatin = 160, kLatinCount = 0x180 - 160;

// Decodes one codepoint at `i` and moves `i` past it; `i` must be below `s.size()`. For "č" (C4
// 8D) the lead byte gives extra = 1 and 0xC4 & 0x1F = 4, then (4 << 6) | 0x0D = 0x10D.
char32_t NextCodepoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i++);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    // A stray continuation byte (0x80 to 0xBF) becomes one '?', and its byte is already consumed,
    // so callers' loops always advance.
    if (extra < 0) return U'?';
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A sequence cut short yields '?' and leaves `i` on the byte that broke it, so that byte
        // is decoded afresh as the next character.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return U'?';
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

/// The bytes of a font file, read once however many sizes of it are loaded: a regular file
/// within the size limit (a folder or FIFO in its place is refused, never waited on), whose
/// tables are checked before the rasteriser sees them. Null with `why` set otherwise.
std::shared_ptr<const std::vector<unsigned char>> ReadFontFile(const std::string& path,
                                                               std::string* why) {
    static std::map<std::string, std::weak_ptr<const std::vector<unsigned char>>> files;
    if (auto cached = files[path].lock()) return cached;
    std::optional<std::string> bytes =
        FileReader::ReadRegular(path, FontTables::kMaxFileBytes, why);
    if (!bytes) return nullptr;
    auto data = std::make_shared<const std::vector<unsigned char>>(bytes->begin(), bytes->end());
    std::vector<char32_t> drawn;
    for (int i = 0; i < kAsciiCount; ++i)
        drawn.push_back(static_cast<char32_t>(kFirstAscii + i));
    for (int i = 0; i < kLatinCount; ++i)
        drawn.push_back(static_cast<char32_t>(kFirstLatin + i));
    if (std::string bad = FontTables::Check(data->data(), data->size(), drawn); !bad.empty()) {
        *why = "is no font the game can draw: " + bad;
        return nullptr;
    }
    files[path] = data;
    return data;
}

/// The game's two fonts stand in for each other.
std::string OtherShippedFont(const std::string& file) {
    if (file == "DejaVuSans.ttf") return "DejaVuSans-Bold.ttf";
    if (file == "DejaVuSans-Bold.ttf") return "DejaVuSans.ttf";
    return "";
}

}  // namespace

struct Font::Impl {
    // Must live as long as `info`, which points into these bytes and reads them again for each
    // kerning lookup.
    std::shared_ptr<const std::vector<unsigned char>> file;
    stbtt_fontinfo info{};
    int pixelSize = 0;
    float scale = 1.0f;
    // Already multiplied by `scale`. Descent is normally negative, being below the baseline, which
    // is why lineHeight subtracts it.
    float ascent = 0, descent = 0, lineGap = 0;
    std::vector<stbtt_packedchar> ascii = std::vector<stbtt_packedchar>(kAsciiCount);
    std::vector<stbtt_packedchar> latin = std::vector<stbtt_packedchar>(kLatinCount);
    Image atlas;

    // Finds the packed glyph in one of two tables and sets `index` to its place in both taken as
    // one run. 0x10D is 269, so it is latin[109] and index 95 + 109 = 204. Returns null and leaves
    // `index` alone outside both ranges.
    const stbtt_packedchar* Glyph(char32_t cp, int* index) const {
        if (cp >= kFirstAscii && cp < kFirstAscii + kAsciiCount) {
            *index = static_cast<int>(cp - kFirstAscii);
            return &ascii[*index];
        }
        if (cp >= kFirstLatin && cp < kFirstLatin + kLatinCount) {
            *index = static_cast<int>(cp - kFirstLatin) + kAsciiCount;
            return &latin[cp - kFirstLatin];
        }
        return nullptr;
    }
    /// Glyph for a codepoint, '?' for ones the atlas does not hold.
    const stbtt_packedchar* GlyphOrFallback(char32_t cp) const {
        int index = 0;
        const stbtt_packedchar* g = Glyph(cp, &index);
        // '?' is inside the ASCII range, so the fallback lookup finds an entry.
        return g ? g : Glyph(U'?', &index);
    }
    float Kern(char32_t a, char32_t b) const {
        // Zero stands for "no previous character" at the start of a line.
        if (!a) return 0.0f;
        return stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a), static_cast<int>(b)) *
               scale;
    }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& file, int pixelSize) {
    std::string why;
    if (auto font = LoadOne(file, pixelSize, &why)) return font;
    const std::string path = Resources::AssetsDir() + "/fonts/" + file;
    const std::string other = OtherShippedFont(file);
    std::string otherWhy;
    if (!other.empty())
        if (auto font = LoadOne(other, pixelSize, &otherWhy)) {
            Log::Error(
                Str("Font ", Utf8::Quoted(path), " ", why, "; ", other, " is drawn in its place"));
            return font;
        }
    Log::Error(Str("Font ", Utf8::Quoted(path), " ", why));
    return nullptr;
}

std::shared_ptr<Font> Font::LoadOne(const std::string& file, int pixelSize, std::string* why) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, std::weak_ptr<Font>> cache;
    std::lock_guard lock(mutex);
    pixelSize = std::clamp(pixelSize, 4, 256);
    auto key = std::make_pair(file, pixelSize);
    if (auto cached = cache[key].lock()) return cached;

    if (file.empty() || file.find("..") != std::string::npos) {
        *why = "is not a font file name";
        return nullptr;
    }
    std::string path = Resources::AssetsDir() + "/fonts/" + file;
    auto impl = std::make_unique<Impl>();
    impl->file = ReadFontFile(path, why);
    if (!impl->file) return nullptr;
    const unsigned char* data = impl->file->data();
    int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&impl->info, data, offset)) {
        *why = "is not a TrueType font";
        return nullptr;
    }
    impl->pixelSize = pixelSize;
    impl->scale = stbtt_ScaleForPixelHeight(&impl->info, static_cast<float>(pixelSize));
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl->info, &asc, &desc, &gap);
    impl->ascent = asc * impl->scale;
    impl->descent = desc * impl->scale;
    impl->lineGap = gap * impl->scale;

    // Grow the atlas until every glyph fits.
    bool packed = false;
    for (int side = 256; side <= 4096 && !packed; side *= 2) {
        for (int height : {side / 2, side}) {
            std::vector<unsigned char> alpha(static_cast<size_t>(side) * height);
            stbtt_pack_context pc;
            if (!stbtt_PackBegin(&pc, alpha.data(), side, height, 0, 1, nullptr)) continue;
            stbtt_pack_range ranges[2] = {};
            ranges[0].font_size = static_cast<float>(pixelSize);
            ranges[0].first_unicode_codepoint_in_range = kFirstAscii;
            ranges[0].num_chars = kAsciiCount;
            ranges[0].chardata_for_range = impl->ascii.data();
            ranges[1].font_size = static_cast<float>(pixelSize);
            ranges[1].first_unicode_codepoint_in_range = kFirstLatin;
            ranges[1].num_chars = kLatinCount;
            ranges[1].chardata_for_range = impl->latin.data();
            int ok = stbtt_PackFontRanges(&pc, data, offset, ranges, 2);
            stbtt_PackEnd(&pc);
            if (!ok) continue;
            impl->atlas = Image(side, height, 1);
            impl->atlas.rgba = std::move(alpha);
            packed = true;
            break;
        }
    }
    if (!packed) {
        *why = Str("does not fit an atlas at ", pixelSize, " px");
        return nullptr;
    }
    auto font = std::make_shared<Font>(std::move(impl));
    cache[key] = font;
    return font;
}

std::shared_ptr<Font> Font::Default(int pixelSize) {
    // Kept alive for the whole run: texts ask for it every frame.
    static std::map<int, std::shared_ptr<Font>> kept;
    // Keyed by the size asked for, before Load clamps it. A failed load leaves null here, so the
    // next call tries again.
    auto& f = kept[pixelSize];
    if (!f) f = Load("DejaVuSans.ttf", pixelSize);
    return f;
}

int Font::pixelSize() const {
    return impl_->pixelSize;
}
float Font::lineHeight() const {
    return impl_->ascent - impl_->descent + impl_->lineGap;
}
float Font::ascent() const {
    return impl_->ascent;
}
const Image& Font::atlas() const {
    return impl_->atlas;
}

// Sums advances and kerning in pixels at the loaded size; Layout multiplies the result by its own
// scale. Line breaks are skipped and add no width.
float Font::MeasureLine(std::string_view utf8) const {
    float width = 0.0f;
    char32_t prev = 0;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = NextCodepoint(utf8, i);
        if (cp == U'\n' || cp == U'\r') continue;
        const stbtt_packedchar* g = impl_->GlyphOrFallback(cp);
        width += impl_->Kern(prev, cp) + (g ? g->xadvance : 0.0f);
        prev = cp;
    }
    return width;
}

std::vector<GlyphQuad> Font::Layout(std::string_view utf8, float size, Vector2 boxSize,
                                    TextAnchor anchor, float wrapWidth) const {
    // A font loaded at 48 and drawn at 24 gives 0.5.
    const float s = size / static_cast<float>(impl_->pixelSize);
    // Break into lines: hard breaks at "\n", soft ones at spaces past the wrap width.
    std::vector<std::string_view> lines;
    size_t start = 0;
    // `<=` keeps empty lines: empty text yields one line, and "a\n" yields "a" and an empty one,
    // which count towards the total height.
    while (start <= utf8.size()) {
        size_t end = utf8.find('\n', start);
        std::string_view para = utf8.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (wrapWidth > 0.0f) {
            while (!para.empty() && MeasureLine(para) * s > wrapWidth) {
                // The longest prefix ending at a space that fits; a word too long for a line
                // gets broken where it overflows.
                size_t cut = std::string_view::npos;
                for (size_t sp = para.find(' '); sp != std::string_view::npos;
                     sp = para.find(' ', sp + 1)) {
                    // Prefixes only get longer, so the search stops at the first that overflows
                    // and `cut` stays at the last space that fitted.
                    if (MeasureLine(para.substr(0, sp)) * s > wrapWidth) break;
                    cut = sp;
                }
                // A cut at 0 means the text starts with a space; cutting there would emit an empty
                // line, so it is treated like a word with no break.
                if (cut == std::string_view::npos || cut == 0) {
                    size_t fit = 1;
                    for (size_t i = 0; i < para.size();) {
                        size_t before = i;
                        NextCodepoint(para, i);
                        if (MeasureLine(para.substr(0, i)) * s > wrapWidth) {
                            // Takes at least one byte, so the outer loop ends even when a single
                            // glyph is wider than the wrap width.
                            fit = std::max<size_t>(before, 1);
                            break;
                        }
                    }
                    lines.push_back(para.substr(0, fit));
                    para.remove_prefix(fit);
                } else {
                    lines.push_back(para.substr(0, cut));
                    // Drops the space at the break, so the next line does not start with it.
                    para.remove_prefix(cut + 1);
                }
            }
        }
        lines.push_back(para);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }

    const float lineH = lineHeight() * s;
    const float total = lineH * static_cast<float>(lines.size());
    // Relies on the order of TextAnchor, three per row: MiddleRight is 5, giving row 1 and column
    // 2.
    const int row = static_cast<int>(anchor) / 3, col = static_cast<int>(anchor) % 3;
    // y grows downwards from the top of the box. Text taller than the box gives a negative start
    // when centred, so it overflows equally above and below.
    float y0 = row == 0 ? 0.0f : row == 1 ? (boxSize.y - total) * 0.5f : boxSize.y - total;

    std::vector<GlyphQuad> quads;
    const float invW = 1.0f / static_cast<float>(impl_->atlas.width);
    const float invH = 1.0f / static_cast<float>(impl_->atlas.height);
    for (size_t li = 0; li < lines.size(); ++li) {
        std::string_view line = lines[li];
        // Left over from "\r\n". It has no glyph in the atlas, so it would be drawn as '?'.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        float width = MeasureLine(line) * s;
        float x = col == 0 ? 0.0f : col == 1 ? (boxSize.x - width) * 0.5f : boxSize.x - width;
        float baseline = y0 + static_cast<float>(li) * lineH + impl_->ascent * s;
        char32_t prev = 0;
        for (size_t i = 0; i < line.size();) {
            char32_t cp = NextCodepoint(line, i);
            const stbtt_packedchar* g = impl_->GlyphOrFallback(cp);
            if (!g) continue;
            x += impl_->Kern(prev, cp) * s;
            prev = cp;
            // Glyphs without pixels, such as the space, get no quad but still move the pen, so
            // there can be fewer quads than characters.
            if (g->x1 > g->x0 && g->y1 > g->y0) {
                GlyphQuad q;
                q.min = Vector2(x + g->xoff * s, baseline + g->yoff * s);
                q.max = Vector2(x + g->xoff2 * s, baseline + g->yoff2 * s);
                q.uvMin = Vector2(g->x0 * invW, g->y0 * invH);
                q.uvMax = Vector2(g->x1 * invW, g->y1 * invH);
                quads.push_back(q);
            }
            x += g->xadvance * s;
        }
    }
    return quads;
}

}  // namespace engine
