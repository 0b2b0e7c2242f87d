#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/image.h"

namespace engine {

/// A placed glyph: its quad in pixels relative to the text origin (top-left of the first line)
/// and its place in the atlas.
struct GlyphQuad {
    Vector2 min;
    Vector2 max;
    Vector2 uvMin;
    Vector2 uvMax;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// A TrueType font rasterised at one pixel size into an atlas image of one channel
/// (the coverage, drawn as the same value in R, G, B and A).
/// Shared by interface texts and 3D text meshes.
class Font {
  public:
    /// Loads assets/fonts/<file> (e.g. "DejaVuSans.ttf") at `pixelSize`. Only a regular file
    /// within the size limit whose tables pass `FontTables::Check` reaches the rasteriser. When
    /// one of the game's two fonts cannot be used the other is drawn in its place, with one
    /// line naming the file; null with one such line when neither can.
    static std::shared_ptr<Font> Load(const std::string& file, int pixelSize);
    /// The game's default font at that size (cached).
    static std::shared_ptr<Font> Default(int pixelSize = 48);

    int pixelSize() const;
    float lineHeight() const;
    float ascent() const;
    const Image& atlas() const;
    /// Width in pixels of one line of text at this size.
    float MeasureLine(std::string_view utf8) const;
    /// Lays out text ("\n" breaks lines; words wrap at wrapWidth when > 0) inside a box of
    /// `boxSize`, aligned by `anchor`, scaled from the atlas size to `size` pixels.
    std::vector<GlyphQuad> Layout(std::string_view utf8, float size, Vector2 boxSize,
                                  TextAnchor anchor, float wrapWidth = 0.0f) const;

    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    ~Font();

  private:
    /// `file` alone: null with `why` set (the reason, without the path) when it cannot be used.
    static std::shared_ptr<Font> LoadOne(const std::string& file, int pixelSize, std::string* why);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
