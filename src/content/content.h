#pragma once

#include <string>
#include <vector>

namespace content {

/// The scenes the game builds itself ("Splash", "CarMenu", "Sandbox"). A track may not take one
/// of these names: its race scene would shadow the built-in one, or be shadowed by it.
const std::vector<std::string>& BuiltInSceneNames();

/// Registers every scene of the build list and every template the game loads by path.
void RegisterAll();

}  // namespace content
