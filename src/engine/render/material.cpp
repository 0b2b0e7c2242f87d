#include "engine/render/material.h"

#include <set>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

struct ShaderInfo {
    const char* name;
    ShaderKind kind;
    int queue;
    // Names the shader reads, used by `HasProperty` to answer yes before a value has been set.
    std::vector<const char*> properties;
};

const std::vector<ShaderInfo>& Shaders() {
    static const std::vector<ShaderInfo> shaders = {
        {"Standard", ShaderKind::Standard, kRenderQueueGeometry, {"_Color", "_MainTex"}},
        {"Unlit", ShaderKind::Unlit, kRenderQueueGeometry, {"_Color", "_MainTex"}},
        {"Unlit/Texture", ShaderKind::Unlit, kRenderQueueGeometry, {"_Color", "_MainTex"}},
        {"Transparent/Diffuse",
         ShaderKind::TransparentDiffuse,
         kRenderQueueTransparent,
         {"_Color", "_MainTex"}},
        {"Particles/Alpha Blended",
         ShaderKind::Particles,
         kRenderQueueTransparent,
         {"_Color", "_MainTex"}},
        {"Particles/Additive",
         ShaderKind::ParticlesAdditive,
         kRenderQueueTransparent,
         {"_Color", "_MainTex"}},
        {"Skidmarks", ShaderKind::Skidmarks, kRenderQueueGeometry + 450, {"_Color", "_MainTex"}},
        // The ground goes after the other solid things: the road, the kerbs and what stands on
        // the ground hide much of it, and its four-layer blend is the dearest pixel drawn.
        {"Terrain/Splat",
         ShaderKind::TerrainSplat,
         kRenderQueueGeometry + 1,
         {"_Color", "_Control", "_Splat0", "_Splat1", "_Splat2", "_Splat3"}},
        {"Skybox/Procedural",
         ShaderKind::Skybox,
         1000,
         {"_SkyTint", "_HorizonColor", "_GroundColor", "_SunColor", "_SunSize", "_Night"}},
        {"GUI/Text Shader", ShaderKind::Text, kRenderQueueTransparent, {"_Color", "_MainTex"}},
        {"FX/Mirror Reflection",
         ShaderKind::MirrorReflection,
         kRenderQueueGeometry,
         {"_Color", "_MainTex", "_ReflectionTex", "_ReflectionStrength"}},
    };
    return shaders;
}

// The match is exact and case-sensitive; null means the name is not in the table.
const ShaderInfo* FindShader(const std::string& name) {
    for (const auto& s : Shaders())
        if (name == s.name) return &s;
    return nullptr;
}

}  // namespace

Material::Material(const std::string& shaderName) {
    SetShader(shaderName);
}

bool Material::ShaderExists(const std::string& shaderName) {
    return FindShader(shaderName) != nullptr;
}

void Material::SetShader(const std::string& shaderName) {
    const ShaderInfo* info = FindShader(shaderName);
    if (!info) {
        static std::set<std::string> reported;
        // `insert` reports true only for a new name, so a bad name used by many materials, or set
        // again and again, is logged once per run.
        if (reported.insert(shaderName).second)
            Log::Warning("No shader called \"" + shaderName + "\"; drawing with Standard");
        // The result is used below without a null check, so "Standard" must stay in the table.
        info = FindShader("Standard");
    }
    // After a fallback `shaderName()` returns "Standard", not the name that was asked for.
    shaderName_ = info->name;
    kind_ = info->kind;
}

Color Material::GetColor(const std::string& property) const {
    auto it = colors_.find(property);
    // White is the neutral value for a multiplied colour, so an unset tint leaves a texture as it
    // is.
    return it == colors_.end() ? Color(1.0f) : it->second;
}
void Material::SetColor(const std::string& property, const Color& c) {
    colors_[property] = c;
}
float Material::GetFloat(const std::string& property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}
// Unlike the overload above, this lets the caller tell an unset value from one set to zero.
float Material::GetFloat(const std::string& property, float fallback) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? fallback : it->second;
}
void Material::SetFloat(const std::string& property, float value) {
    floats_[property] = value;
}
std::shared_ptr<Texture> Material::GetTexture(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}
void Material::SetTexture(const std::string& property, std::shared_ptr<Texture> texture) {
    // Setting null keeps the entry: `GetTexture` still returns null, but `HasProperty` now answers
    // true.
    textures_[property] = std::move(texture);
}
void Material::SetTextureScale(const std::string& property, Vector2 scale) {
    // The main texture's scale lives in the public field, so writing the field and calling this
    // method always agree; the getter makes the same split.
    if (property == "_MainTex")
        mainTextureScale = scale;
    else
        scales_[property] = scale;
}
Vector2 Material::GetTextureScale(const std::string& property) const {
    if (property == "_MainTex") return mainTextureScale;
    auto it = scales_.find(property);
    return it == scales_.end() ? Vector2(1.0f) : it->second;
}

bool Material::HasProperty(const std::string& property) const {
    // Values set on the material count even when its shader does not list them.
    if (colors_.count(property) || floats_.count(property) || textures_.count(property))
        return true;
    if (const ShaderInfo* info = FindShader(shaderName_))
        for (const char* p : info->properties)
            if (property == p) return true;
    return false;
}

int Material::renderQueue() const {
    // Any negative override means the shader's own queue, while 0 is a real override that sorts
    // before everything in the table.
    if (renderQueue_ >= 0) return renderQueue_;
    const ShaderInfo* info = FindShader(shaderName_);
    return info ? info->queue : kRenderQueueGeometry;
}

namespace SkyMaterials {
// Each call builds a new material, so a caller may adjust its sky without changing another one.
std::shared_ptr<Material> Day() {
    auto m = std::make_shared<Material>("Skybox/Procedural");
    m->name = "DaySky";
    m->SetColor("_SkyTint", Color(0.22f, 0.45f, 0.85f, 1));
    m->SetColor("_HorizonColor", Color(0.78f, 0.86f, 0.95f, 1));
    m->SetColor("_GroundColor", Color(0.42f, 0.42f, 0.4f, 1));
    m->SetColor("_SunColor", Color(1.0f, 0.95f, 0.8f, 1));
    m->SetFloat("_SunSize", 0.035f);
    m->SetFloat("_Night", 0.0f);
    return m;
}
std::shared_ptr<Material> Night() {
    auto m = std::make_shared<Material>("Skybox/Procedural");
    m->name = "NightSky";
    m->SetColor("_SkyTint", Color(0.01f, 0.02f, 0.06f, 1));
    m->SetColor("_HorizonColor", Color(0.07f, 0.09f, 0.17f, 1));
    m->SetColor("_GroundColor", Color(0.03f, 0.03f, 0.04f, 1));
    m->SetColor("_SunColor", Color(0.8f, 0.85f, 1.0f, 1));
    m->SetFloat("_SunSize", 0.02f);
    // Both skies use the same shader; this value, 0 by day and 1 here, is what switches it to
    // night.
    m->SetFloat("_Night", 1.0f);
    return m;
}
}  // namespace SkyMaterials

}  // namespace engine
