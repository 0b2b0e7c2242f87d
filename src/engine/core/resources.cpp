/*
 * Builds object templates on demand from registered builders and finds and reads the game's text
 * assets. Load returns a template that is still alive, or runs its builder in the engine's
 * template scene and remembers the id. Text loading goes through AssetsDir, where an explicitly
 * set folder takes priority over the searched one.
 */
#include "engine/core/resources.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include "engine/core/engine.h"
#include "engine/core/file_reader.h"
#include "engine/core/log.h"

namespace engine {
namespace {
// Created on first call, so templates can be registered even during static initialization.
std::map<std::string, std::function<GameObject*()>>& Builders() {
    static std::map<std::string, std::function<GameObject*()>> builders;
    return builders;
}
std::string& AssetsDirSetting() {
    static std::string dir;
    return dir;
}
}  // namespace

// Registering a path again replaces the builder, but a template already built from it is still
// returned while it lives.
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
    // Nothing is remembered on failure, so the next Load runs the builder again.
    if (!root) return nullptr;
    root->MarkAsTemplate();
    built[path] = root->id();
    return root;
}

std::vector<std::string> Resources::ListTemplates(const std::string& folder) {
    std::vector<std::string> out;
    // A plain prefix test: "Player" also matches "PlayerVehicles/Bike". Paths come out sorted, as
    // the map is ordered.
    for (const auto& [path, builder] : Builders())
        if (path.rfind(folder, 0) == 0) out.push_back(path);
    return out;
}

std::vector<std::string> Resources::AssetsDirCandidates() {
    std::vector<std::string> out;
    if (const char* env = std::getenv("LEANLINE_ASSETS"); env && *env) out.push_back(env);
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without the executable's path, only the environment entry can remain.
    if (ec || exe.empty()) return out;
    const std::filesystem::path dir = exe.parent_path();
    // Beside the binary (a build folder or an unpacked archive), then the data folders of an
    // installed game: <prefix>/games/leanline or <prefix>/bin/leanline.
    out.push_back((dir / "assets").string());
    out.push_back((dir.parent_path() / "share" / "games" / "leanline").string());
    out.push_back((dir.parent_path() / "share" / "leanline").string());
    return out;
}

std::string Resources::AssetsDir() {
    if (!AssetsDirSetting().empty()) return AssetsDirSetting();
    // Found once: the binary does not move while it runs.
    static const std::string found = [] {
        const auto candidates = AssetsDirCandidates();
        for (const auto& c : candidates) {
            std::error_code ec;
            if (std::filesystem::is_directory(std::filesystem::path(c) / "tracks", ec)) return c;
        }
        // No candidate holds tracks, so the first one is used even though it lacks them.
        return candidates.empty() ? std::string("assets") : candidates.front();
    }();
    return found;
}

bool Resources::HasAssets() {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(AssetsDir()) / "tracks", ec);
}

void Resources::SetAssetsDir(const std::string& dir) {
    AssetsDirSetting() = dir;
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    // Refuses ".." anywhere in the path, even inside a name such as "a..b".
    if (path.empty() || path.find("..") != std::string::npos) return std::nullopt;
    std::string error;
    auto text = FileReader::ReadRegular(AssetsDir() + "/" + path + ".txt", kMaxTextBytes, &error);
    // Errors starting with "cannot be read" stay silent and only yield an empty result; this
    // depends on the exact wording FileReader uses.
    if (!text && error.rfind("cannot be read", 0) != 0)
        Log::Error("Text asset " + path + " " + error);
    return text;
}

}  // namespace engine
