#include "content/content.h"

#include "content/garage_scene.h"
#include "content/sandbox_scene.h"
#include "content/splash_scene.h"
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
    // The build list: the splash (0), the garage (1), then one race scene per track.
    RegisterSplashScene();
    RegisterGarageScene();
    RegisterTrackScenes();
    RegisterSandboxScene();
}

}  // namespace content
