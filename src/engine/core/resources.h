#pragma once

#include <functional>
#include <optional>
#include <string>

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
    /// The text of assets/<path>.txt, or nothing when there is none.
    static std::optional<std::string> LoadText(const std::string& path);
    /// The folder of the game's assets.
    static std::string AssetsDir();
    static void SetAssetsDir(const std::string& dir);
};

}  // namespace engine
