#include "engine/core/scene_manager.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"

namespace engine {
namespace {
struct Entry {
    std::string name;
    std::vector<SceneBuildStep> steps;
};
// Created on first use, so scenes can be registered even from static initializers in other source
// files.
std::vector<Entry>& BuildList() {
    static std::vector<Entry> list;
    return list;
}
// Register keeps names unique, so the first match is the only one. The pointer holds until a new
// scene is added, which may move the entries.
const Entry* Lookup(const std::string& name) {
    for (const auto& e : BuildList())
        if (e.name == name) return &e;
    return nullptr;
}
}  // namespace

void SceneManager::Register(const std::string& name, std::vector<SceneBuildStep> steps) {
    for (auto& e : BuildList())
        if (e.name == name) {
            // Replacing in place keeps the scene's build index and those of the scenes after it.
            e.steps = std::move(steps);
            return;
        }
    BuildList().push_back({name, std::move(steps)});
}

void SceneManager::Register(const std::string& name, SceneBuildStep build) {
    Register(name, std::vector<SceneBuildStep>{std::move(build)});
}

bool SceneManager::IsRegistered(const std::string& name) {
    return Lookup(name) != nullptr;
}

std::vector<std::string> SceneManager::SceneNames() {
    std::vector<std::string> names;
    for (const auto& e : BuildList())
        names.push_back(e.name);
    return names;
}

int SceneManager::BuildIndexOf(const std::string& name) {
    auto& list = BuildList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return static_cast<int>(i);
    return -1;
}

// Null for an unknown name. Don't keep the pointer across a Register call: a new entry may move
// the list, and a repeated name replaces the steps.
const std::vector<SceneBuildStep>* SceneManager::StepsOf(const std::string& name) {
    const Entry* e = Lookup(name);
    return e ? &e->steps : nullptr;
}

std::string SceneManager::UnknownSceneMessage(const std::string& name) {
    std::string known;
    for (const auto& e : BuildList())
        known += (known.empty() ? "" : ", ") + e.name;
    return "Unknown scene " + Utf8::Quoted(name) +
           ". Known scenes: " + (known.empty() ? "none" : known);
}

// True means only that the name was known and the request was handed on, not that the scene is
// active yet.
bool SceneManager::LoadScene(const std::string& name) {
    if (!Lookup(name)) {
        Log::Error(UnknownSceneMessage(name));
        return false;
    }
    Engine::Get().RequestLoad(name, nullptr);
    return true;
}

bool SceneManager::LoadScene(int buildIndex) {
    auto& list = BuildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        // The "#" marks a number in the message, so index 7 is reported as '#7'.
        Log::Error(UnknownSceneMessage("#" + std::to_string(buildIndex)));
        return false;
    }
    return LoadScene(list[buildIndex].name);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    if (!Lookup(name)) {
        Log::Error(UnknownSceneMessage(name));
        return nullptr;
    }
    // The caller and the request share this object, which carries progress one way and
    // `allowSceneActivation` the other.
    auto op = std::make_shared<AsyncOperation>();
    Engine::Get().RequestLoad(name, op);
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    auto& list = BuildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        Log::Error(UnknownSceneMessage("#" + std::to_string(buildIndex)));
        return nullptr;
    }
    return LoadSceneAsync(list[buildIndex].name);
}

Scene* SceneManager::GetActiveScene() {
    return Engine::Get().activeScene();
}

std::string SceneManager::ActiveSceneName() {
    return Engine::Exists() && Engine::Get().activeScene() ? Engine::Get().activeScene()->name()
                                                           : std::string();
}

}  // namespace engine
