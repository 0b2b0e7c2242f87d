#pragma once

namespace content {

/// Registers every scene of the build list and every template the game loads by path.
void RegisterAll();

}  // namespace content
