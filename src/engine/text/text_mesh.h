#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/renderer.h"
#include "engine/text/font.h"

namespace engine {

class Mesh;

/// Text standing in the world (racer labels), drawn with the game's font as a flat mesh in the
/// object's x-y plane, read by a camera looking along the object's +z.
class TextMesh final : public Renderer {
    ENGINE_COMPONENT(TextMesh)
  public:
    TextMesh();
    TextMesh(const TextMesh& other);

    const std::string& text() const { return text_; }
    void SetText(const std::string& t) { text_ = t; }
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    /// Atlas size in pixels; a line is fontSize × characterSize / 10 metres high.
    int fontSize = 48;
    float characterSize = 0.1f;
    TextAnchor anchor = TextAnchor::MiddleCenter;
    /// Font file in assets/fonts (the game's font by default).
    std::string fontFile = "DejaVuSans.ttf";

    /// The built mesh in local space (rebuilt when the text or its settings change).
    std::shared_ptr<Mesh> mesh();

    Bounds bounds() const override;
    const Mesh* RenderMesh() const override;
    void PrepareForRender() override;

  private:
    void Rebuild();
    std::string text_;
    std::shared_ptr<Font> font_;
    std::shared_ptr<Mesh> mesh_;
    std::string builtText_;
    int builtFontSize_ = 0;
    float builtCharacterSize_ = 0.0f;
    TextAnchor builtAnchor_ = TextAnchor::MiddleCenter;
    std::string builtFontFile_;
    uint64_t builtAtlasVersion_ = 0;
    bool fontFailed_ = false;
};

}  // namespace engine
