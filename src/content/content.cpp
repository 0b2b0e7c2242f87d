#include "content/content.h"

#include "content/sandbox_scene.h"
#include "content/track/track_scene.h"
#include "content/vehicle/vehicle_templates.h"

namespace content {

const std::vector<std::string>& BuiltInSceneNames() {
    static const std::vector<std::string> names{"Splash", "CarMenu", "Sandbox"};
    return names;
}

void RegisterAll() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterVehicleTemplates();
    // The race scenes first: until the menus exist, the first track is where the game starts.
    RegisterTrackScenes();
    RegisterSandboxScene();
}

}  // namespace content
