#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Scene;

/// Progress of a scene loaded in the background.
class AsyncOperation {
  public:
    /// 0..1; 0.9 means built and waiting for activation, 1 means active.
    float progress = 0.0f;
    bool isDone = false;
    /// While false the built scene waits at 0.9 without replacing the current one.
    bool allowSceneActivation = true;
};

/// One step of building a scene; background loads run one step per frame.
using SceneBuildStep = std::function<void(Scene&)>;

/// The build list and scene loading. Loads take effect at the end of the frame.
class SceneManager {
  public:
    /// Adds a scene to the build list (its index is the registration order) or replaces the
    /// builder of a known one.
    static void Register(const std::string& name, std::vector<SceneBuildStep> steps);
    static void Register(const std::string& name, SceneBuildStep build);
    static bool IsRegistered(const std::string& name);
    static std::vector<std::string> SceneNames();
    static int BuildIndexOf(const std::string& name);
    static const std::vector<SceneBuildStep>* StepsOf(const std::string& name);

    /// False, with a message naming the known scenes, for an unknown name or index.
    static bool LoadScene(const std::string& name);
    static bool LoadScene(int buildIndex);
    /// Null, with a message, for an unknown name.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    static Scene* GetActiveScene();
    /// The active scene's name ("" before any).
    static std::string ActiveSceneName();
    /// The line that names the known scenes, for error messages.
    static std::string UnknownSceneMessage(const std::string& name);
};

}  // namespace engine
