#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class GameObject;

/// Text assets and object templates by path. Templates are inactive objects built on first use
/// and kept for the whole run; copies are made with Instantiate.
class Resources {
  public:
    /// Registers how to build the template at `path` ("PlayerVehicles/Bike"). The builder
    /// returns the template's root object.
    static void RegisterTemplate(const std::string& path, std::function<GameObject*()> builder);
    /// The template, or null when no such path exists.
    static GameObject* Load(const std::string& path);
    /// Every registered template path that starts with `folder`.
    static std::vector<std::string> ListTemplates(const std::string& folder);
    /// Largest text asset read, bytes.
    static constexpr size_t kMaxTextBytes = 1 << 20;
    /// The text of assets/<path>.txt, or nothing when there is none (or it is not a regular
    /// file of at most kMaxTextBytes).
    static std::optional<std::string> LoadText(const std::string& path);
    /// The folder of the game's assets: the one set with SetAssetsDir, else the first of
    /// AssetsDirCandidates that holds the tracks. Never a path compiled into the binary.
    static std::string AssetsDir();
    /// Where the assets are looked for, in order: $LEANLINE_ASSETS, "assets" beside the
    /// executable, then ../share/games/leanline and ../share/leanline from its folder.
    static std::vector<std::string> AssetsDirCandidates();
    /// True when AssetsDir() holds the game's data.
    static bool HasAssets();
    static void SetAssetsDir(const std::string& dir);
};

}  // namespace engine
