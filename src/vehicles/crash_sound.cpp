#include "vehicles/crash_sound.h"

#include "audio/sound_manager.h"
#include "engine/core/random.h"

namespace vehicles {

bool PlayCrashSound(const std::vector<engine::AudioClipPtr>& clips, const engine::Vector3& point,
                    float volume) {
    audio::SoundManager* manager = audio::SoundManager::instance.Get();
    if (!manager || clips.empty()) return false;
    const auto& clip = clips[engine::Random::Range(0, static_cast<int>(clips.size()))];
    manager->PlayClip(clip, point, volume, 1.0f);
    return true;
}

}  // namespace vehicles
