/*
 * Hands out clips from the shared `SoundLibrary`: to a scene's sound manager, to vehicles, to
 * tyres by surface and to buttons through a click listener. Vehicles get their clips set as
 * fields, while a button goes through the `SoundManager` instance found at the moment of the
 * click. A vehicle needs its controller component before it is fitted, because that decides where
 * the clips go.
 */
#include "content/race_sounds.h"

#include "audio/sound_library.h"
#include "audio/sound_manager.h"
#include "engine/core/core.h"
#include "engine/ui/button.h"
#include "vehicles/car_drive.h"
#include "vehicles/car_sounds.h"
#include "vehicles/motorbike_controller.h"

namespace content {

using namespace engine;

audio::SoundManager* AddSoundManager() {
    auto* manager = GameObject::Create("SoundManager")->AddComponent<audio::SoundManager>();
    audio::SoundLibrary::Get().FillSoundManager(*manager);
    return manager;
}

audio::SoundManager* AddRaceSoundManager() {
    audio::SoundManager* manager = AddSoundManager();
    // Loud enough to carry over a field of engines at the start.
    manager->musicVolume = 0.45f;
    return manager;
}

void FitVehicleSounds(GameObject* root, int engineNote) {
    const audio::SoundLibrary& lib = audio::SoundLibrary::Get();
    const auto& notes = lib.engineNotes;
    // Negative numbers count as 0 and large ones wrap: with three notes, -2 picks note 0 and 4
    // picks note 1. An empty list falls back to `engineLoop`, which also avoids a modulo by zero.
    const AudioClipPtr note =
        notes.empty() ? lib.engineLoop
                      : notes[static_cast<size_t>(std::max(engineNote, 0)) % notes.size()];
    if (auto* bike = root->GetComponent<vehicles::Motorbike_Controller>()) {
        bike->engineSound = note;
        bike->nitroSound = lib.nitroLoop;
        bike->gearShiftSound = lib.gearShift;
        bike->crashSounds = lib.crashes;
        return;
    }
    if (root->GetComponent<vehicles::CarDrive>()) {
        vehicles::CarSounds* sounds = vehicles::AddCarSounds(root);
        sounds->engineSound = note;
        sounds->nitroSound = lib.nitroLoop;
        sounds->gearShiftSound = lib.gearShift;
        sounds->crashSounds = lib.crashes;
    }
}

AudioClipPtr SkidSoundFor(vehicles::SurfaceType type, const std::string& surfaceName) {
    const audio::SoundLibrary& lib = audio::SoundLibrary::Get();
    if (type == vehicles::SurfaceType::OnRoad) return lib.skidLoop;
    return surfaceName == "Grass" ? lib.grassLoop : lib.gravelLoop;
}

void AddClickSound(ui::Button* button) {
    if (!button) return;
    button->onClick.AddListener([] {
        // Looked up per click, so the button may be wired before the manager exists.
        if (audio::SoundManager* sound = audio::SoundManager::instance.Get())
            sound->PlaySound("Button", true);
    });
}

}  // namespace content
