#pragma once

#include "engine/audio/audio_clip.h"
#include "vehicles/surface_manager.h"

namespace engine {
class GameObject;
namespace ui {
class Button;
}
}  // namespace engine

namespace audio {
class SoundManager;
}

namespace content {

/// A scene's "SoundManager" object, given the countdown, start, checkpoint and speed-trap
/// sounds, the "Button" sound and the music tracks.
audio::SoundManager* AddSoundManager();
/// The race scene's sound manager: music loud enough to carry over a field of engines.
audio::SoundManager* AddRaceSoundManager();

/// Gives a vehicle its sounds: engine note number `engineNote` of the sound library (wrapping
/// round), the gear change, nitro and crash sounds. Motorbikes get them on their controller;
/// cars get a `CarSounds` with its own engine and nitro sources.
void FitVehicleSounds(engine::GameObject* root, int engineNote);

/// The slide a tyre makes on a surface: rubber squeal on sealed ground, grass and gravel off it.
engine::AudioClipPtr SkidSoundFor(vehicles::SurfaceType type, const std::string& surfaceName);

/// Makes `button` click when pressed, through the scene's sound manager.
void AddClickSound(engine::ui::Button* button);

}  // namespace content
