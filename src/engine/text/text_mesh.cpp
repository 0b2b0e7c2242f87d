#include "engine/text/text_mesh.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine {

TextMesh::TextMesh() {
    castShadows = false;
    receiveShadows = false;
}

TextMesh::TextMesh(const TextMesh& other)
    : Renderer(other),
      color(other.color),
      fontSize(other.fontSize),
      characterSize(other.characterSize),
      anchor(other.anchor),
      fontFile(other.fontFile),
      text_(other.text_),
      font_(other.font_) {}

std::shared_ptr<Mesh> TextMesh::mesh() {
    PrepareForRender();
    return mesh_;
}

void TextMesh::PrepareForRender() {
    if (!font_ || builtFontFile_ != fontFile || builtFontSize_ != fontSize) {
        if (fontFailed_ && builtFontFile_ == fontFile && builtFontSize_ == fontSize) return;
        builtFontFile_ = fontFile;
        builtFontSize_ = fontSize;
        font_ = Font::Load(fontFile, std::max(fontSize, 4));
        fontFailed_ = !font_;
        if (fontFailed_) {
            Log::Warning("The 3D text on " + gameObject()->name + " has no font \"" + fontFile +
                         "\" and stays blank");
            return;
        }
        builtText_.clear();
        builtAtlasVersion_ = 0;
        // The atlas lives as long as the font; the texture shares the font's lifetime.
        auto image = std::shared_ptr<Image>(font_, const_cast<Image*>(&font_->atlas()));
        auto texture = std::make_shared<Texture>(image, "FontAtlas");
        texture->wrapMode = TextureWrapMode::Clamp;
        texture->filterMode = FilterMode::Bilinear;
        auto m = std::make_shared<Material>("GUI/Text Shader");
        m->name = "Font Material";
        m->SetMainTexture(texture);
        SetMaterial(m);
    }
    if (auto m = sharedMaterial()) m->SetColor(color);
    uint64_t atlasVersion = font_->atlas().version;
    if (mesh_ && builtText_ == text_ && builtCharacterSize_ == characterSize &&
        builtAnchor_ == anchor && builtAtlasVersion_ == atlasVersion)
        return;
    Rebuild();
}

void TextMesh::Rebuild() {
    builtText_ = text_;
    builtCharacterSize_ = characterSize;
    builtAnchor_ = anchor;
    if (!mesh_) {
        mesh_ = std::make_shared<Mesh>();
        mesh_->name = "TextMesh";
    }
    auto glyphs = font_->Layout(text_, static_cast<float>(fontSize), Vector2(0.0f), anchor);
    // Laying out may add glyphs to the atlas.
    builtAtlasVersion_ = font_->atlas().version;
    float s = characterSize / 10.0f;
    std::vector<Vector3> v;
    std::vector<Vector3> n;
    std::vector<Vector2> uv;
    std::vector<uint32_t> t;
    for (const auto& g : glyphs) {
        auto base = static_cast<uint32_t>(v.size());
        // Pixels grow down, metres grow up; the atlas is stored bottom row first on the GPU.
        v.push_back({g.min.x * s, -g.max.y * s, 0});
        v.push_back({g.min.x * s, -g.min.y * s, 0});
        v.push_back({g.max.x * s, -g.min.y * s, 0});
        v.push_back({g.max.x * s, -g.max.y * s, 0});
        uv.push_back({g.uvMin.x, 1.0f - g.uvMax.y});
        uv.push_back({g.uvMin.x, 1.0f - g.uvMin.y});
        uv.push_back({g.uvMax.x, 1.0f - g.uvMin.y});
        uv.push_back({g.uvMax.x, 1.0f - g.uvMax.y});
        for (int i = 0; i < 4; ++i)
            n.push_back(Vec3::back);
        t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh_->SetVertices(std::move(v));
    mesh_->SetNormals(std::move(n));
    mesh_->SetUVs(std::move(uv));
    mesh_->SetTriangles(std::move(t));
}

const Mesh* TextMesh::RenderMesh() const {
    return text_.empty() ? nullptr : mesh_.get();
}

Bounds TextMesh::bounds() const {
    if (!mesh_) return Bounds(transform()->position(), Vector3(0.0f));
    return mesh_->bounds().Transformed(transform()->localToWorldMatrix());
}

}  // namespace engine
