#include "content/content.h"

#include "content/sandbox_scene.h"

namespace content {

void RegisterAll() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterSandboxScene();
}

}  // namespace content
