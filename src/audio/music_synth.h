#pragma once

#include <vector>

#include "engine/audio/audio_clip.h"

namespace audio {

/// The game's music: three tracks of a little over a minute, played by a small built-in band
/// (drums, bass, pad and lead) from written patterns.
std::vector<engine::AudioClipPtr> MakeMusicTracks();

}  // namespace audio
