#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace app {

/// Adds the ad service the command line chose to the engine: none for "off"; in a window the
/// house ads; headless the scripted service, which loads every request at once and closes
/// every shown ad at the next frame, so a race never waits on one.
void AddAdService(engine::Engine& engine, const std::string& choice, bool headless, unsigned seed);

}  // namespace app
