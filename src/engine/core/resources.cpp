#include "engine/core/resources.h"

#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {
namespace {
std::map<std::string, std::function<GameObject*()>>& Builders() {
    static std::map<std::string, std::function<GameObject*()>> builders;
    return builders;
}
std::string& AssetsDirSetting() {
    static std::string dir;
    return dir;
}
}  // namespace

void Resources::RegisterTemplate(const std::string& path, std::function<GameObject*()> builder) {
    Builders()[path] = std::move(builder);
}

GameObject* Resources::Load(const std::string& path) {
    Engine& engine = Engine::Get();
    Scene* templates = engine.templateScene();
    // Ids of templates built so far; those of an earlier engine no longer resolve.
    static std::map<std::string, ObjectId> built;
    if (auto it = built.find(path); it != built.end())
        if (auto* go = dynamic_cast<GameObject*>(Object::Resolve(it->second))) return go;
    auto b = Builders().find(path);
    if (b == Builders().end()) return nullptr;
    GameObject* root = nullptr;
    engine.BuildInto(
        templates, [&] { root = b->second(); }, false);
    if (!root) return nullptr;
    root->MarkAsTemplate();
    built[path] = root->id();
    return root;
}

std::vector<std::string> Resources::ListTemplates(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& [path, builder] : Builders())
        if (path.rfind(folder, 0) == 0) out.push_back(path);
    return out;
}

std::string Resources::AssetsDir() {
    if (!AssetsDirSetting().empty()) return AssetsDirSetting();
    if (const char* env = std::getenv("LEANLINE_ASSETS")) return env;
    return LEANLINE_ASSETS_DIR;
}

void Resources::SetAssetsDir(const std::string& dir) {
    AssetsDirSetting() = dir;
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    std::ifstream in(AssetsDir() + "/" + path + ".txt", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace engine
