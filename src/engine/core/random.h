#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/math.h"

namespace engine {

/// The one random generator of the game; seed it and every draw repeats.
class Random {
  public:
    static void InitState(uint32_t seed);
    /// A whole number in [min, max); min when max <= min.
    static int Range(int min, int max);
    /// A number in [min, max], both ends included.
    static float Range(float min, float max);
    /// A number in [0, 1].
    static float value();
    static Vector3 insideUnitSphere();
    static Vector2 insideUnitCircle();
    /// Runs `make` and then puts the generator back as it was, so that what `make` builds
    /// (something shown beside the race, such as a time trial's ghost) takes nothing from the
    /// draws of the race.
    static void Aside(const std::function<void()>& make);
};

}  // namespace engine
