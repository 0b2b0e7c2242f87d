#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace audio {

/// The race scene's one sound component: background music in order or shuffled, the race's
/// flat interface sounds, named extra sounds, one-shots in the world (crashes), and the master
/// volume stored by the menu applied to all of the game's sound.
class SoundManager : public engine::Component {
    ENGINE_COMPONENT(SoundManager)
  public:
    enum class MusicStart { Immediate = 0, BeforeCountdown = 1, AfterCountdown = 2 };
    enum class PlayMode { Order = 0, Random = 1 };

    /// The race's fixed sounds.
    struct DefaultSounds {
        engine::AudioClipPtr countdownSound;   ///< each countdown number
        engine::AudioClipPtr startRaceSound;   ///< "GO!"
        engine::AudioClipPtr checkpointSound;  ///< the player passes a time checkpoint
        engine::AudioClipPtr speedTrapSound;   ///< the player passes a speed trap
    };
    /// A named extra sound.
    struct AdditionalGameSounds {
        std::string soundName;
        engine::AudioClipPtr sound;
    };

    /// The scene's sound manager, set when it is created; null once it is gone.
    static inline engine::Ref<SoundManager> instance;

    /// The source on this object that plays the interface and named sounds.
    engine::Ref<engine::AudioSource> audioSource;
    DefaultSounds defaultSounds;
    std::vector<AdditionalGameSounds> additionalGameSounds;
    /// When the music starts; the race manager reads it to call StartMusic.
    MusicStart musicStart = MusicStart::Immediate;
    PlayMode playMode = PlayMode::Order;
    /// Volume of the music, 0..1, applied every frame.
    float musicVolume = 0.25f;
    std::vector<engine::AudioClipPtr> backgroundMusic;
    /// The music's source, made when the music starts.
    engine::Ref<engine::AudioSource> bgmAudio;
    /// Position in the track list in Order mode.
    int trackIndex = 0;
    /// Index of the track started last.
    int lastIndex = 0;

    /// Sets the global volume to the stored "MasterVolume" (1 when none is stored), and the
    /// music and effects levels (ApplyLevels).
    void SetVolume();
    /// Applies the stored music and effects levels ("MusicVolume", "EffectsVolume", 1 when not
    /// stored) and leaves the global volume as it is (a paused race keeps it silent).
    void ApplyLevels();
    /// The stored music or effects level, clamped to 0..1.
    static float StoredLevel(const char* key);
    /// Creates the "Background Music" source and starts the first track; nothing without
    /// tracks. Each call makes a new music source.
    void StartMusic();
    /// Plays track `index` on the music source.
    void PlayMusicTrack(int index);
    /// Plays a random track other than the last one (when there are two or more).
    void NewRandomTrack();
    /// Plays `clip` flat, over whatever else this manager plays.
    void PlayDefaultSound(const engine::AudioClipPtr& clip);
    /// Plays every extra sound named `name` (case-sensitive), flat or at this object.
    void PlaySound(const std::string& name, bool sound2D);
    /// Plays every extra sound named `name` at a world position.
    void PlaySoundAtLocation(const std::string& name, const engine::Vector3& location);
    /// Plays `clip` once at `position` through a new "One shot audio" object, full volume
    /// within `minDistance` metres, removed after the clip's length.
    void PlayClip(const engine::AudioClipPtr& clip, const engine::Vector3& position, float volume,
                  float minDistance);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    /// The music's stored level, under `musicVolume`.
    float musicLevel_ = 1.0f;
};

}  // namespace audio
