#include "engine/text/font_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

namespace engine {

namespace {

/// A table of the file: where it starts and how long it is, both within the file.
struct Span {
    size_t at = 0, size = 0;
    bool Has(uint64_t offset, uint64_t bytes) const {
        return offset <= size && bytes <= size - offset;
    }
};

/// The font's bytes with big-endian reads; a read outside the file gives 0 and is never made
/// by the checks below, which test each range first.
class Bytes {
  public:
    Bytes(const unsigned char* data, size_t size) : d_(data), n_(size) {}
    size_t size() const { return n_; }
    uint16_t U16(size_t at) const {
        return at + 2 <= n_ ? static_cast<uint16_t>(d_[at] << 8 | d_[at + 1]) : 0;
    }
    int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const {
        return at + 4 <= n_ ? static_cast<uint32_t>(U16(at)) << 16 | U16(at + 2) : 0;
    }
    uint8_t U8(size_t at) const { return at < n_ ? d_[at] : 0; }
    bool Tag(size_t at, const char* tag) const {
        return at + 4 <= n_ && std::memcmp(d_ + at, tag, 4) == 0;
    }

  private:
    const unsigned char* d_;
    size_t n_;
};

/// The most points a glyph may come to with its components, and the deepest nesting of them.
constexpr uint64_t kMaxGlyphPoints = 1 << 16;
constexpr int kMaxComponentDepth = 8;

class Checker {
  public:
    Checker(const Bytes& b) : b_(b) {}

    std::string Run(const std::vector<char32_t>& codepoints) {
        if (b_.size() < 12) return "it is too short to be a font";
        const uint32_t version = b_.U32(0);
        if (version != 0x00010000u && !b_.Tag(0, "true"))
            return "it is not a TrueType font (only fonts with TrueType outlines are drawn)";
        const uint16_t tables = b_.U16(4);
        if (!Span{0, b_.size()}.Has(12, uint64_t{16} * tables))
            return "its table directory runs past the end of the file";
        if (std::string bad = Tables(tables); !bad.empty()) return bad;
        if (std::string bad = Metrics(); !bad.empty()) return bad;
        if (std::string bad = Glyphs(); !bad.empty()) return bad;
        if (std::string bad = CharacterMap(codepoints); !bad.empty()) return bad;
        if (std::string bad = Kern(); !bad.empty()) return bad;
        return PairKerning();
    }

  private:
    /// The first table of each tag, as the rasteriser finds it; every table lies in the file.
    std::string Tables(uint16_t count) {
        struct Want {
            const char* tag;
            Span* span;
            size_t least;
            bool needed;
        };
        const Want wants[] = {
            {"head", &head_, 54, true}, {"hhea", &hhea_, 36, true}, {"maxp", &maxp_, 6, true},
            {"hmtx", &hmtx_, 0, true},  {"loca", &loca_, 0, true},  {"glyf", &glyf_, 0, true},
            {"cmap", &cmap_, 4, true},  {"kern", &kern_, 0, false}, {"GPOS", &gpos_, 0, false}};
        for (const Want& w : wants) {
            bool found = false;
            for (uint16_t i = 0; i < count && !found; ++i) {
                const size_t record = 12 + size_t{16} * i;
                if (!b_.Tag(record, w.tag)) continue;
                found = true;
                const uint32_t at = b_.U32(record + 8), size = b_.U32(record + 12);
                if (!Span{0, b_.size()}.Has(at, size))
                    return std::string("its ") + w.tag + " table runs past the end of the file";
                *w.span = {at, size};
                if (size < w.least) return std::string("its ") + w.tag + " table is too short";
            }
            if (!found && w.needed) return std::string("it has no ") + w.tag + " table";
            if (w.span == &kern_) hasKern_ = found;
            if (w.span == &gpos_) hasGpos_ = found;
        }
        return "";
    }

    std::string Metrics() {
        longLoca_ = b_.S16(head_.at + 50);
        if (longLoca_ != 0 && longLoca_ != 1) return "its head table names no offset form";
        glyphs_ = b_.U16(maxp_.at + 4);
        if (glyphs_ == 0) return "it holds no glyphs";
        const int ascent = b_.S16(hhea_.at + 4), descent = b_.S16(hhea_.at + 6);
        if (ascent - descent <= 0) return "its line height is not above nothing";
        const uint16_t metrics = b_.U16(hhea_.at + 34);
        if (metrics == 0 || metrics > glyphs_) return "its hhea table counts glyph metrics wrongly";
        if (!hmtx_.Has(0, uint64_t{4} * metrics + uint64_t{2} * (glyphs_ - metrics)))
            return "its hmtx table is too short";
        return "";
    }

    /// Where glyph `g`'s outline lies in glyf (empty for a glyph without one).
    Span Outline(uint32_t g) const {
        auto offset = [&](uint32_t i) -> uint64_t {
            return longLoca_ ? b_.U32(loca_.at + 4 * size_t{i})
                             : uint64_t{b_.U16(loca_.at + 2 * size_t{i})} * 2;
        };
        const uint64_t from = offset(g), to = offset(g + 1);
        return {glyf_.at + static_cast<size_t>(from), static_cast<size_t>(to - from)};
    }

    std::string Glyphs() {
        if (!loca_.Has(0, (uint64_t{glyphs_} + 1) * (longLoca_ ? 4 : 2)))
            return "its loca table is too short";
        uint64_t last = 0;
        for (uint32_t g = 0; g <= glyphs_; ++g) {
            const uint64_t at = longLoca_ ? b_.U32(loca_.at + 4 * size_t{g})
                                          : uint64_t{b_.U16(loca_.at + 2 * size_t{g})} * 2;
            if (at < last || at > glyf_.size) return "its loca table points outside glyf";
            last = at;
        }
        points_.assign(glyphs_, std::nullopt);
        nest_.assign(glyphs_, 0);
        reach_.assign(glyphs_, 0.0f);
        for (uint32_t g = 0; g < glyphs_; ++g)
            if (std::string bad = Glyph(g, 0); !bad.empty()) return bad;
        return "";
    }

    /// Checks glyph `g` and everything it is made of; notes how many points it comes to.
    std::string Glyph(uint32_t g, int depth) {
        if (points_[g]) return *points_[g] == kVisiting ? "a glyph is made of itself" : "";
        if (depth > kMaxComponentDepth) return "its glyphs nest too deep";
        points_[g] = kVisiting;
        const Span o = Outline(g);
        uint64_t points = 0;
        int nest = 0;
        float reach = 0.0f;
        if (o.size > 0) {
            if (o.size < 10) return "a glyph outline is too short";
            // The rasteriser sizes the glyph's bitmap by this box.
            if (b_.S16(o.at + 2) > b_.S16(o.at + 6) || b_.S16(o.at + 4) > b_.S16(o.at + 8))
                return "a glyph's box is upside down";
            const int contours = b_.S16(o.at);
            std::string bad = contours >= 0 ? Simple(o, contours, &points, &reach)
                                            : Composite(o, depth, &points, &nest, &reach);
            if (!bad.empty()) return bad;
        }
        if (points > kMaxGlyphPoints) return "a glyph has too many points";
        if (nest > kMaxComponentDepth) return "its glyphs nest too deep";
        points_[g] = points;
        nest_[g] = nest;
        reach_[g] = reach;
        return "";
    }

    std::string Simple(const Span& o, int contours, uint64_t* points, float* reach) {
        if (contours == 0) return "";
        const Span glyph{0, o.size};
        if (!glyph.Has(10, uint64_t{2} * contours + 2)) return "a glyph outline is too short";
        int previous = -1, lastStart = 0;
        for (int c = 0; c < contours; ++c) {
            const int end = b_.U16(o.at + 10 + 2 * size_t(c));
            if (end <= previous) return "a glyph's contours are out of order";
            lastStart = previous + 1;
            previous = end;
        }
        const uint64_t count = static_cast<uint64_t>(previous) + 1;
        uint64_t at = 10 + uint64_t{2} * contours;
        at += 2 + b_.U16(o.at + static_cast<size_t>(at));  // the instructions
        const uint64_t flagsAt = at;
        uint64_t xBytes = 0, yBytes = 0;
        uint8_t lastFlags = 0;
        for (uint64_t i = 0; i < count;) {
            if (!glyph.Has(at, 1)) return "a glyph's points run past its outline";
            const uint8_t flags = b_.U8(o.at + static_cast<size_t>(at++));
            uint64_t repeat = 1;
            if (flags & 8) {
                if (!glyph.Has(at, 1)) return "a glyph's points run past its outline";
                repeat += b_.U8(o.at + static_cast<size_t>(at++));
            }
            repeat = std::min(repeat, count - i);
            xBytes += repeat * ((flags & 2) ? 1 : (flags & 16) ? 0 : 2);
            yBytes += repeat * ((flags & 4) ? 1 : (flags & 32) ? 0 : 2);
            i += repeat;
            lastFlags = flags;
        }
        // The rasteriser looks one point past a contour that starts off the curve: the last
        // contour must then have a second point.
        if (lastStart == previous && !(lastFlags & 1))
            return "a glyph ends with a lone point off its curve";
        if (!glyph.Has(at, xBytes + yBytes)) return "a glyph's points run past its outline";
        *points = count;
        *reach = SimpleReach(o, flagsAt, at, count);
        return "";
    }

    /// The largest distance from the origin along either axis of a simple glyph's points, as
    /// the rasteriser reads them (each coordinate a 16-bit number). `flagsAt` is where the flags
    /// begin, `coordsAt` where the x coordinates do.
    float SimpleReach(const Span& o, uint64_t flagsAt, uint64_t coordsAt, uint64_t count) const {
        std::vector<uint8_t> flags;
        flags.reserve(static_cast<size_t>(count));
        for (uint64_t at = flagsAt; flags.size() < count;) {
            const uint8_t f = b_.U8(o.at + static_cast<size_t>(at++));
            uint64_t repeat = 1;
            if (f & 8) repeat += b_.U8(o.at + static_cast<size_t>(at++));
            for (uint64_t k = 0; k < repeat && flags.size() < count; ++k)
                flags.push_back(f);
        }
        int most = 0;
        uint64_t at = coordsAt;
        for (int axis = 0; axis < 2; ++axis) {
            const uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
            int32_t value = 0;
            for (const uint8_t f : flags) {
                if (f & shortBit) {
                    const int delta = b_.U8(o.at + static_cast<size_t>(at++));
                    value += (f & sameBit) ? delta : -delta;
                } else if (!(f & sameBit)) {
                    value += b_.S16(o.at + static_cast<size_t>(at));
                    at += 2;
                }
                most = std::max(most, std::abs(static_cast<int>(static_cast<int16_t>(value))));
            }
        }
        return static_cast<float>(most);
    }

    std::string Composite(const Span& o, int depth, uint64_t* points, int* nest, float* reach) {
        const Span glyph{0, o.size};
        uint64_t at = 10;
        for (bool more = true; more;) {
            if (!glyph.Has(at, 4)) return "a composite glyph runs past its outline";
            const uint16_t flags = b_.U16(o.at + static_cast<size_t>(at));
            const uint16_t part = b_.U16(o.at + static_cast<size_t>(at) + 2);
            at += 4;
            // Components placed by matching points are not drawn by the rasteriser.
            if (!(flags & 2)) return "a composite glyph places a part by its points";
            const uint64_t placeAt = at;
            at += (flags & 1) ? 4 : 2;
            const uint64_t matrixAt = at;
            at += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
            if (!glyph.Has(0, at)) return "a composite glyph runs past its outline";
            if (part >= glyphs_) return "a composite glyph is made of a glyph it does not have";
            if (std::string bad = Glyph(part, depth + 1); !bad.empty()) return bad;
            // The rasteriser writes each placed point back into a 16-bit number.
            const float placed = PartReach(o, flags, placeAt, matrixAt, reach_[part]);
            if (!(placed < 32767.0f)) return "a composite glyph places a part too far out";
            *reach = std::max(*reach, placed);
            *points += *points_[part];
            *nest = std::max(*nest, nest_[part] + 1);
            if (*points > kMaxGlyphPoints) return "a glyph has too many points";
            more = flags & 32;
        }
        return "";
    }

    /// The character map the rasteriser picks (the last Unicode one), and that every character
    /// drawn maps to a glyph the font has.
    std::string CharacterMap(const std::vector<char32_t>& codepoints) {
        const uint16_t count = b_.U16(cmap_.at + 2);
        if (!cmap_.Has(4, uint64_t{8} * count)) return "its cmap table is too short";
        std::optional<uint64_t> chosen;
        for (uint16_t i = 0; i < count; ++i) {
            const size_t record = cmap_.at + 4 + size_t{8} * i;
            const uint16_t platform = b_.U16(record), encoding = b_.U16(record + 2);
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
                chosen = b_.U32(record + 4);
        }
        if (!chosen) return "it has no Unicode character map";
        map_ = static_cast<size_t>(*chosen);
        if (!cmap_.Has(map_, 2)) return "its character map lies outside cmap";
        format_ = b_.U16(cmap_.at + map_);
        std::string bad = MapShape();
        if (!bad.empty()) return bad;
        for (char32_t cp : codepoints)
            if (GlyphOf(cp) >= glyphs_) return "its character map names glyphs it does not have";
        return "";
    }

    std::string MapShape() {
        const size_t m = map_;
        switch (format_) {
            case 0:
                if (!cmap_.Has(m, 4) ||
                    !cmap_.Has(m, std::max<uint64_t>(6 + 256, b_.U16(cmap_.at + m + 2))))
                    return "its character map is too short";
                return "";
            case 6:
                if (!cmap_.Has(m, 10) || !cmap_.Has(m + 10, uint64_t{2} * b_.U16(cmap_.at + m + 8)))
                    return "its character map is too short";
                return "";
            case 12:
            case 13: {
                if (!cmap_.Has(m, 16) ||
                    !cmap_.Has(m + 16, uint64_t{12} * b_.U32(cmap_.at + m + 12)))
                    return "its character map is too short";
                // Searched by halves: the groups must be in order.
                uint64_t next = 0;
                for (uint32_t g = 0; g < b_.U32(cmap_.at + m + 12); ++g) {
                    const size_t group = cmap_.at + m + 16 + size_t{12} * g;
                    const uint32_t start = b_.U32(group), end = b_.U32(group + 4);
                    if (start < next || end < start) return "its character map is out of order";
                    next = uint64_t{end} + 1;
                }
                return "";
            }
            case 4: {
                if (!cmap_.Has(m, 14)) return "its character map is too short";
                const size_t at = cmap_.at + m;
                const uint16_t segX2 = b_.U16(at + 6);
                const uint32_t segs = segX2 / 2u;
                if (segs == 0 || segX2 % 2 != 0) return "its character map has no segments";
                // The search walks by these three, so they must be exactly what the segment
                // count makes them.
                uint32_t power = 1, log = 0;
                while (power * 2 <= segs)
                    power *= 2, ++log;
                if (b_.U16(at + 8) != 2 * power || b_.U16(at + 10) != log ||
                    b_.U16(at + 12) != segX2 - 2 * power)
                    return "its character map's search fields are wrong";
                if (!cmap_.Has(m + 14, uint64_t{8} * segs + 2))
                    return "its character map is too short";
                int previous = -1;
                for (uint32_t s = 0; s < segs; ++s) {
                    const uint16_t end = b_.U16(at + 14 + 2 * s);
                    // Searched by halves: the segments must be in order.
                    if (end <= previous) return "its character map is out of order";
                    previous = end;
                    const uint16_t start = b_.U16(at + 16 + segX2 + 2 * s);
                    const size_t rangeAt = m + 16 + 3 * size_t{segX2} + 2 * s;
                    const uint16_t range = b_.U16(cmap_.at + rangeAt);
                    if (range == 0 || start > end) continue;
                    if (!cmap_.Has(rangeAt + range, uint64_t{2} * (end - start) + 2))
                        return "its character map points outside cmap";
                }
                return "";
            }
            default:
                return "its character map is of a form the game cannot read";
        }
    }

    /// The glyph of `cp`, found as the rasteriser finds it.
    uint32_t GlyphOf(char32_t cp) const {
        const size_t at = cmap_.at + map_;
        switch (format_) {
            case 0: {
                const uint16_t bytes = b_.U16(at + 2);
                return cp + 6 < bytes ? b_.U8(at + 6 + cp) : 0;
            }
            case 6: {
                const uint32_t first = b_.U16(at + 6), count = b_.U16(at + 8);
                return cp >= first && cp < first + count ? b_.U16(at + 10 + 2 * (cp - first)) : 0;
            }
            case 4: {
                if (cp > 0xffff) return 0;
                const uint32_t segX2 = b_.U16(at + 6);
                for (uint32_t s = 0; s < segX2 / 2; ++s) {
                    const uint16_t end = b_.U16(at + 14 + 2 * s);
                    if (cp > end) continue;
                    const uint16_t start = b_.U16(at + 16 + segX2 + 2 * s);
                    if (cp < start) return 0;
                    const size_t rangeAt = at + 16 + 3 * segX2 + 2 * s;
                    const uint16_t range = b_.U16(rangeAt);
                    if (range == 0)
                        return static_cast<uint16_t>(cp + b_.S16(at + 16 + 2 * segX2 + 2 * s));
                    return b_.U16(rangeAt + range + 2 * (cp - start));
                }
                return 0;
            }
            default: {
                const uint32_t groups = b_.U32(at + 12);
                for (uint32_t g = 0; g < groups; ++g) {
                    const size_t group = at + 16 + size_t{12} * g;
                    const uint32_t start = b_.U32(group), end = b_.U32(group + 4);
                    if (cp < start || cp > end) continue;
                    const uint32_t glyph = b_.U32(group + 8);
                    return format_ == 12 ? glyph + (cp - start) : glyph;
                }
                return 0;
            }
        }
    }

    std::string Kern() const {
        if (!hasKern_) return "";
        if (!kern_.Has(0, 4)) return "its kern table is too short";
        if (b_.U16(kern_.at + 2) < 1) return "";
        if (!kern_.Has(0, 10)) return "its kern table is too short";
        if (b_.U16(kern_.at + 8) != 1) return "";
        if (!kern_.Has(0, 18 + uint64_t{6} * b_.U16(kern_.at + 10)))
            return "its kern table is too short";
        return "";
    }

    /// A coverage or class table at `at` (within GPOS) whose lists lie within GPOS; `most` is
    /// the largest index its coverage gives (format 1 glyph lists and format 2 ranges).
    bool CoverageFits(size_t at, uint64_t* most) const {
        if (!gpos_.Has(at, 4)) return false;
        const uint16_t format = b_.U16(gpos_.at + at), count = b_.U16(gpos_.at + at + 2);
        *most = 0;
        if (format == 1) {
            *most = count;
            return gpos_.Has(at + 4, uint64_t{2} * count);
        }
        if (format == 2) {
            if (!gpos_.Has(at + 4, uint64_t{6} * count)) return false;
            for (uint16_t r = 0; r < count; ++r) {
                const size_t range = gpos_.at + at + 4 + size_t{6} * r;
                const uint16_t start = b_.U16(range), end = b_.U16(range + 2);
                if (end >= start)
                    *most =
                        std::max<uint64_t>(*most, uint64_t{b_.U16(range + 4)} + end - start + 1);
            }
        }
        return true;  // other forms cover nothing
    }
    bool ClassesFit(size_t at) const {
        if (!gpos_.Has(at, 4)) return false;
        const uint16_t format = b_.U16(gpos_.at + at);
        if (format == 1)
            return gpos_.Has(at, 6) && gpos_.Has(at + 6, uint64_t{2} * b_.U16(gpos_.at + at + 4));
        if (format == 2) return gpos_.Has(at + 4, uint64_t{6} * b_.U16(gpos_.at + at + 2));
        return true;
    }

    /// The pair adjustments of GPOS, in every place the rasteriser reads them.
    std::string PairKerning() const {
        if (!hasGpos_) return "";
        const std::string bad = "its GPOS table points outside itself";
        if (!gpos_.Has(0, 10)) return bad;
        if (b_.U16(gpos_.at) != 1 || b_.U16(gpos_.at + 2) != 0) return "";  // not read
        const size_t list = b_.U16(gpos_.at + 8);
        if (!gpos_.Has(list, 2)) return bad;
        const uint16_t lookups = b_.U16(gpos_.at + list);
        if (!gpos_.Has(list + 2, uint64_t{2} * lookups)) return bad;
        for (uint16_t i = 0; i < lookups; ++i) {
            const size_t lookup = list + b_.U16(gpos_.at + list + 2 + 2 * size_t{i});
            if (!gpos_.Has(lookup, 6)) return bad;
            if (b_.U16(gpos_.at + lookup) != 2) continue;
            const uint16_t subtables = b_.U16(gpos_.at + lookup + 4);
            if (!gpos_.Has(lookup + 6, uint64_t{2} * subtables)) return bad;
            for (uint16_t s = 0; s < subtables; ++s) {
                const size_t t = lookup + b_.U16(gpos_.at + lookup + 6 + 2 * size_t{s});
                if (!gpos_.Has(t, 4)) return bad;
                uint64_t covered = 0;
                if (!CoverageFits(t + b_.U16(gpos_.at + t + 2), &covered)) return bad;
                const uint16_t format = b_.U16(gpos_.at + t);
                if (format != 1 && format != 2) continue;
                if (!gpos_.Has(t, 16)) return bad;
                if (b_.U16(gpos_.at + t + 4) != 4 || b_.U16(gpos_.at + t + 6) != 0) continue;
                if (format == 1) {
                    const uint16_t sets = b_.U16(gpos_.at + t + 8);
                    // The set of a covered glyph is read before its index is checked.
                    if (!gpos_.Has(t + 10, 2 * std::max<uint64_t>(sets, covered))) return bad;
                    for (uint16_t p = 0; p < sets; ++p) {
                        const size_t set = t + b_.U16(gpos_.at + t + 10 + 2 * size_t{p});
                        if (!gpos_.Has(set, 2) ||
                            !gpos_.Has(set + 2, uint64_t{4} * b_.U16(gpos_.at + set)))
                            return bad;
                    }
                } else {
                    if (!ClassesFit(t + b_.U16(gpos_.at + t + 8)) ||
                        !ClassesFit(t + b_.U16(gpos_.at + t + 10)))
                        return bad;
                    const uint64_t records =
                        uint64_t{b_.U16(gpos_.at + t + 12)} * b_.U16(gpos_.at + t + 14);
                    if (!gpos_.Has(t + 16, 2 * records)) return bad;
                }
            }
        }
        return "";
    }

    /// How far a part whose points reach `partReach` reaches once the composite has placed it:
    /// at most scale times (the matrix's row sums times the reach, plus the offset) on either
    /// axis, in the rasteriser's own arithmetic.
    float PartReach(const Span& o, uint16_t flags, uint64_t placeAt, uint64_t matrixAt,
                    float partReach) const {
        float mtx[6] = {1, 0, 0, 1, 0, 0};
        auto s16 = [&](uint64_t at) { return b_.S16(o.at + static_cast<size_t>(at)); };
        auto s8 = [&](uint64_t at) {
            return static_cast<int8_t>(b_.U8(o.at + static_cast<size_t>(at)));
        };
        mtx[4] = (flags & 1) ? s16(placeAt) : s8(placeAt);
        mtx[5] = (flags & 1) ? s16(placeAt + 2) : s8(placeAt + 1);
        if (flags & 8) {
            mtx[0] = mtx[3] = s16(matrixAt) / 16384.0f;
        } else if (flags & 64) {
            mtx[0] = s16(matrixAt) / 16384.0f;
            mtx[3] = s16(matrixAt + 2) / 16384.0f;
        } else if (flags & 128) {
            for (int i = 0; i < 4; ++i)
                mtx[i] = s16(matrixAt + 2 * static_cast<uint64_t>(i)) / 16384.0f;
        }
        const float m = std::sqrt(mtx[0] * mtx[0] + mtx[1] * mtx[1]);
        const float n = std::sqrt(mtx[2] * mtx[2] + mtx[3] * mtx[3]);
        const float x =
            m * ((std::fabs(mtx[0]) + std::fabs(mtx[2])) * partReach + std::fabs(mtx[4]));
        const float y =
            n * ((std::fabs(mtx[1]) + std::fabs(mtx[3])) * partReach + std::fabs(mtx[5]));
        return std::max(x, y) + 1.0f;
    }

    static constexpr uint64_t kVisiting = ~uint64_t{0};
    const Bytes& b_;
    Span head_, hhea_, maxp_, hmtx_, loca_, glyf_, cmap_, kern_, gpos_;
    bool hasKern_ = false, hasGpos_ = false;
    int longLoca_ = 0;
    uint32_t glyphs_ = 0;
    std::vector<std::optional<uint64_t>> points_;
    /// How deep each glyph's components nest.
    std::vector<int> nest_;
    /// How far each glyph's points lie from the origin along either axis, at most.
    std::vector<float> reach_;
    size_t map_ = 0;
    uint16_t format_ = 0;
};

}  // namespace

std::string FontTables::Check(const unsigned char* data, size_t size,
                              const std::vector<char32_t>& codepoints) {
    if (size > kMaxFileBytes) return "it is larger than any font the game draws";
    const Bytes bytes(data, size);
    return Checker(bytes).Run(codepoints);
}

}  // namespace engine
