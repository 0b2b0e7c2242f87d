#pragma once

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/math.h"

namespace vehicles {

/// Plays one of `clips`, chosen at random, at a world point with `volume` (0..1) and a minimum
/// distance of 1 m through the scene's sound manager. False, playing nothing, when there is no
/// sound manager or no clip.
bool PlayCrashSound(const std::vector<engine::AudioClipPtr>& clips, const engine::Vector3& point,
                    float volume);

}  // namespace vehicles
