#include "vehicles/crash_sound.h"

#include "engine/core/random.h"

#if __has_include("audio/sound_manager.h")
#include "audio/sound_manager.h"
#define LEANLINE_HAVE_SOUND_MANAGER 1
#endif

namespace vehicles {

bool PlayCrashSound(const std::vector<engine::AudioClipPtr>& clips, const engine::Vector3& point,
                    float volume) {
#ifdef LEANLINE_HAVE_SOUND_MANAGER
    audio::SoundManager* manager = audio::SoundManager::instance.Get();
    if (!manager || clips.empty()) return false;
    const auto& clip = clips[engine::Random::Range(0, static_cast<int>(clips.size()))];
    manager->PlayClip(clip, point, volume, 1.0f);
    return true;
#else
    (void)clips;
    (void)point;
    (void)volume;
    return false;
#endif
}

}  // namespace vehicles
