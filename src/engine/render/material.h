#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {

class Texture;

/// How a material is drawn; chosen by the shader name.
enum class ShaderKind {
    Standard,            ///< "Standard": lit, casts and receives shadows
    Unlit,               ///< "Unlit": texture × colour, no light
    TransparentDiffuse,  ///< "Transparent/Diffuse": lit, alpha-blended after opaque objects
    Particles,           ///< "Particles/Alpha Blended": texture × colour × vertex colour
    ParticlesAdditive,   ///< "Particles/Additive": added onto what is behind
    Skidmarks,           ///< "Skidmarks": vertex-colour alpha, drawn on top of the ground
    TerrainSplat,        ///< "Terrain/Splat": four layers blended by the "_Control" weights
    Skybox,              ///< "Skybox/Procedural": gradient sky with sun, or stars at night
    Text,                ///< "GUI/Text Shader": font atlas coverage × colour
    MirrorReflection,    ///< "FX/Mirror Reflection": main texture mixed with "_ReflectionTex"
};

/// Render queues: opaque below 2500, transparent (back to front) from 2500.
inline constexpr int kRenderQueueGeometry = 2000;
inline constexpr int kRenderQueueTransparent = 3000;

/// Shader and properties of a surface. Copying a material gives an independent instance
/// (renderers do this for `material()` / `materials()`).
class Material {
  public:
    /// Unknown shader names draw as "Standard" and are logged once.
    explicit Material(const std::string& shaderName = "Standard");
    Material(const Material& other) = default;
    Material& operator=(const Material& other) = default;

    std::string name = "Material";

    const std::string& shaderName() const { return shaderName_; }
    ShaderKind shader() const { return kind_; }
    void SetShader(const std::string& shaderName);
    /// True when a shader of that name exists.
    static bool ShaderExists(const std::string& shaderName);

    /// "_Color".
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& c) { SetColor("_Color", c); }
    Color GetColor(const std::string& property) const;
    void SetColor(const std::string& property, const Color& c);
    float GetFloat(const std::string& property) const;
    /// The float, or `fallback` when it was never set on this material.
    float GetFloat(const std::string& property, float fallback) const;
    void SetFloat(const std::string& property, float value);
    /// "_MainTex".
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
    std::shared_ptr<Texture> GetTexture(const std::string& property) const;
    void SetTexture(const std::string& property, std::shared_ptr<Texture> texture);
    /// Tiling (xy) of the main texture; splat layers read "_Splat0".."_Splat3" scales.
    Vector2 mainTextureScale{1.0f};
    Vector2 mainTextureOffset{0.0f};
    void SetTextureScale(const std::string& property, Vector2 scale);
    Vector2 GetTextureScale(const std::string& property) const;
    /// True when the shader reads that property or it was set on this material.
    bool HasProperty(const std::string& property) const;

    /// Draw order class; -1 takes the shader's own (opaque 2000, blended 3000).
    int renderQueue() const;
    void SetRenderQueue(int queue) { renderQueue_ = queue; }
    bool isTransparent() const { return renderQueue() >= 2500; }

  private:
    std::string shaderName_;
    ShaderKind kind_ = ShaderKind::Standard;
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::map<std::string, Vector2> scales_;
    int renderQueue_ = -1;
};

/// Ready-made sky materials for day and night races.
namespace SkyMaterials {
std::shared_ptr<Material> Day();
std::shared_ptr<Material> Night();
}  // namespace SkyMaterials

}  // namespace engine
