#include "vehicles/crash_sound.h"

#include <random>

#include "audio/sound_manager.h"

namespace vehicles {

bool PlayCrashSound(const std::vector<engine::AudioClipPtr>& clips, const engine::Vector3& point,
                    float volume) {
    audio::SoundManager* manager = audio::SoundManager::instance.Get();
    if (!manager || clips.empty()) return false;
    // A generator of its own: which crash sounds must not move the race's seeded draws.
    static std::minstd_rand pick(7);
    const auto& clip = clips[pick() % clips.size()];
    manager->PlayClip(clip, point, volume, 1.0f);
    return true;
}

}  // namespace vehicles
