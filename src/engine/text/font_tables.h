#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

/// Checks a TrueType font file before the rasteriser sees it. The rasteriser trusts every
/// offset, count and index in the file; this walks everything it will read for the given
/// characters (the table directory, head, hhea, maxp, hmtx, loca, every glyph outline and
/// composite, the character map, kern and the pair kerning of GPOS) and refuses a file in which
/// any of it points outside its table, loops, or is of a form the rasteriser cannot take.
class FontTables {
  public:
    /// Files larger than this are no font of ours.
    static constexpr size_t kMaxFileBytes = size_t{32} << 20;

    /// "" when the font can be handed to the rasteriser for `codepoints`, else one plain reason.
    static std::string Check(const unsigned char* data, size_t size,
                             const std::vector<char32_t>& codepoints);
};

}  // namespace engine
