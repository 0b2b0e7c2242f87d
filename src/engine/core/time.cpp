#include "engine/core/time.h"

namespace engine {

void Time::Reset() {
    deltaTime = unscaledDeltaTime = 0.0f;
    time = unscaledTime = fixedTime = 0.0;
    fixedDeltaTime = 0.01f;
    timeScale = 1.0f;
    maximumDeltaTime = 0.25f;
    frameCount = 0;
    targetFrameRate = -1;
    inFixedTimeStep = false;
}

}  // namespace engine
