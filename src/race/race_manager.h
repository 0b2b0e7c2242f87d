#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/session.h"
#include "engine/core/core.h"
#include "engine/render/material.h"
#include "race/ai_difficulty.h"
#include "race/race_rewards.h"
#include "vehicles/vehicle_hold.h"

namespace race {

class RaceParts;
class Statistics;

/// The race controller of a race scene: its configuration, the racers' spawning and set-up,
/// the countdown, the race state every other component consults, and the end of the race.
/// Exactly one per race scene, reachable through `instance`.
class RaceManager : public engine::Component, public vehicles::VehicleHold {
    ENGINE_COMPONENT(RaceManager)
  public:
    enum class RaceType {
        Circuit = 0,
        Sprint = 1,
        LapKnockout = 2,
        TimeTrial = 3,
        SpeedTrap = 4,
        Checkpoints = 5,
        Elimination = 6,
        Drift = 7
    };
    enum class RaceState {
        StartingGrid = 0,
        Racing = 1,
        Paused = 2,
        Complete = 3,
        KnockedOut = 4,
        Replay = 5
    };
    enum class PlayerSpawnPosition { Randomized = 0, Selected = 1 };
    enum class TimerType { CountUp = 0, CountDown = 1 };
    enum class AISpawnType { Randomized = 0, Order = 1 };

    /// The scene's race controller (null when there is none).
    static inline engine::Ref<RaceManager> instance;

    AiDifficulty aiDifficulty = AiDifficulty::Custom;
    RaceType _raceType = RaceType::Circuit;
    RaceState _raceState = RaceState::StartingGrid;
    PlayerSpawnPosition _playerSpawnPosition = PlayerSpawnPosition::Randomized;
    AISpawnType _aiSpawnType = AISpawnType::Randomized;
    TimerType timerType = TimerType::CountUp;
    /// Laps to finish; 1..1000 once the racers are spawned.
    int totalLaps = 3;
    /// Racers including the player; 1..grid slots once spawned.
    int totalRacers = 4;
    /// The player's grid slot, 1-based; 1..totalRacers once spawned.
    int playerStartRank = 4;
    /// First number the countdown shows.
    int countdownFrom = 3;
    /// Countdown number in progress.
    int currentCountdownTime = 0;
    /// Length of one lap in metres, set when the racers are spawned.
    float raceDistance = 0.0f;
    /// Seconds between entering `Racing` and the first countdown tick.
    float countdownDelay = 3.0f;
    /// Seconds left in the current countdown second; its configured value is the first one.
    float countdownTimer = 1.0f;
    /// Starting lap timer of a `Checkpoints` race, seconds.
    float initialCheckpointTime = 10.0f;
    /// Starting lap timer of a timed `Drift` race, seconds.
    float driftTimeLimit = 60.0f;
    /// Seconds between eliminations.
    float eliminationTime = 30.0f;
    /// Seconds to the next elimination.
    float eliminationCounter = 0.0f;
    /// Opacity of ghost materials, 0..1.
    float ghostAlpha = 0.3f;
    float goldDriftPoints = 10000.0f;
    float silverDriftPoints = 5000.0f;
    float bronzeDriftPoints = 1000.0f;
    engine::Ref<engine::Transform> pathContainer;
    engine::Ref<engine::Transform> spawnpointContainer;
    engine::Ref<engine::Transform> checkpointContainer;
    /// Where the player starts a time trial.
    engine::Ref<engine::Transform> timeTrialStartPoint;
    /// The player's vehicle template.
    engine::Ref<engine::GameObject> playerCar;
    engine::Ref<engine::GameObject> playerPointer;
    engine::Ref<engine::GameObject> opponentPointer;
    engine::Ref<engine::GameObject> racerName;
    /// The time-trial ghost in the scene.
    engine::Ref<engine::GameObject> activeGhostCar;
    /// Shader of ghost materials; "" for "Transparent/Diffuse".
    std::string ghostShader;
    /// Replaces every material of a ghost when `useGhostMaterial` is set.
    std::shared_ptr<engine::Material> ghostMaterial;
    /// Opponent vehicle templates still to place.
    std::vector<engine::Ref<engine::GameObject>> opponentCars;
    /// The grid slots in order.
    std::vector<engine::Ref<engine::Transform>> spawnpoints;
    /// Reward per finishing position, index 0 for first place.
    std::vector<RaceRewards> raceRewards;
    /// Opponent names not yet handed out.
    std::vector<std::string> opponentNamesList;
    /// Racers still in an `Elimination` race.
    std::vector<engine::Ref<Statistics>> eliminationList;
    /// The loaded names resource.
    std::optional<std::string> opponentNames;
    std::string playerName = "You";
    bool startCountdown = false;
    /// Hand a finished racer to the AI instead of stopping it.
    bool continueAfterFinish = true;
    bool showRacerNames = true;
    bool showRacerPointers = true;
    /// Show short messages such as "Final Lap!".
    bool showRaceInfoMessages = true;
    /// Respawn racers that keep going the wrong way.
    bool forceWrongwayRespawn = false;
    /// Set when the racers are released.
    bool raceStarted = false;
    /// Set when the player's race ends by finishing.
    bool raceCompleted = false;
    /// Read the stored race preferences when created.
    bool loadRacePreferences = false;
    bool allowDuplicateRacers = false;
    bool assignAiRacerNames = true;
    bool assignPlayerName = true;
    bool enableGhostVehicle = true;
    bool useGhostMaterial = false;
    bool enableReplay = true;
    bool autoStartReplay = false;
    /// Hold the race on the grid until a control starts the countdown.
    bool showStartingGrid = false;
    bool timeTrialAutoDrive = true;
    bool penalties = true;
    /// A `Drift` race has a time limit.
    bool timeLimit = false;
    /// What the modules above the race make of it (riders, labels, the ghost); set by whoever
    /// builds the scene. Without it those parts are left out.
    RaceParts* parts = nullptr;
    /// Set by `Next` so that the menu starts the following level.
    static inline bool& isNext = data::Session::isNext;

    void Awake() override;
    void Start() override;

    /// Changes the race state.
    void SwitchRaceState(RaceState state);
    /// The pre-race countdown: `Racing` at once, numbers after `delay` seconds, then "GO!"
    /// with `StartRace`. Does nothing in a time trial.
    engine::Routine Countdown(float delay);
    /// Releases every racer.
    void StartRace();
    /// Ends the player's race with `rank` (1-based): rewards, level unlock, completion.
    void EndRace(int rank);
    engine::Routine EndRaceRoutine();
    /// Pauses or resumes; ignored on the grid and once the player has finished.
    void PauseRace();
    /// Back to the menu, which then starts the following level.
    void Next();

    /// Turns every path node towards the next one and reads the lap length.
    void ConfigureNodes();
    /// Creates the player and the opponents on the grid, then starts the countdown (or holds on
    /// the grid).
    void SpawnRacers();
    /// `val` clamped into 1..`otherVal`.
    static int SetValue(int val, int otherVal);
    /// Names, labels and difficulty of every racer.
    void SetRacerPreferences();
    /// Seats a copy of the label template on an opponent.
    void AttachLabel(engine::GameObject* racer);
    /// Puts a copy of a pointer template over a racer.
    void AttachPointer(engine::GameObject* pointerTemplate, engine::GameObject* racer);
    /// Writes the interface's countdown text.
    static void SetCountDownText(const std::string& text);
    /// Reads the opponent names resource.
    void LoadRacerNames();
    /// `value` without any occurrence of `toRemove`.
    static std::string ReplaceString(const std::string& value, const std::string& toRemove);
    /// Fits the stored wheel set on the player's vehicle.
    void ChangeWheels();
    /// Moves every descendant of `racer` (not the root) to the named layer.
    static void ChangeLayer(engine::Transform* racer, const std::string& layerName);
    /// Makes every renderer at or below `racer` translucent with materials of its own
    /// (`ghostAlpha`), or gives it `ghostMaterial`.
    void ChangeMaterial(engine::Transform* racer);
    /// Plays the replay behind the results once every racer is in (finished or knocked out),
    /// so that the replay never cuts a race short; nothing when no frames were recorded.
    void AutoStartReplay();
    /// Replaces the ghost by a non-colliding, input-less copy of `racer`.
    void CreateGhostVehicle(engine::GameObject* racer);
    /// Stops the racer taking input and ends its race.
    void DisableRacerInput(engine::GameObject* racer);
    /// True once every racer has finished or is knocked out.
    static bool EveryRacerIsIn();
    /// Pays the reward for finishing in `pos` (1-based).
    void CalculateRaceRewards(int pos);
    /// Unlocks the level after `levelNo` when it is the newest one reached.
    static void UnlockNextLevel(int levelNo);

    /// The time text of the game: "mm:ss:hh" of minutes, seconds and hundredths.
    static std::string FormatTime(float time);

    /// Every racer in the scene (objects carrying `Statistics`), in creation order.
    static std::vector<Statistics*> Racers();

    // Knockout, elimination and respawn (race_manager_knockout.cpp).

    /// The texts shown when a racer leaves the race in a mode.
    struct KnockoutTexts {
        const char* title;   ///< failure panel title, e.g. "ELIMINATED"
        const char* reason;  ///< failure panel reason
        const char* suffix;  ///< after the racer's name in the info message
    };
    static KnockoutTexts KnockoutTextsFor(RaceType type);
    /// Runs the elimination timer in `Elimination` races.
    void Update() override;
    /// Takes `racer` out of the race: it drives on under the AI, passing through the others, and
    /// leaves the standings. For the player the race ends in `KnockedOut`.
    void KnockoutRacer(Statistics* racer);
    /// The last of the racers still in the race, or null.
    Statistics* GetLastPlace();
    /// Every `eliminationTime` seconds knocks out the last-placed racer.
    void CalculateEliminationTime();
    /// Drops knocked-out racers from `eliminationList`; a player left alone wins.
    void AllOpponentsEliminated();
    /// Puts `racer` back at `node`, passing through other racers for `ignoreCollisionTime`
    /// seconds. Does nothing before the race has started.
    void RespawnRacer(engine::Transform* racer, engine::Transform* node, float ignoreCollisionTime);
    engine::Routine Respawn(engine::Ref<engine::Transform> racer,
                            engine::Ref<engine::Transform> node, float ignoreCollisionTime);
    /// Respawns started in this race.
    int respawnCount = 0;

  private:
    bool setUp_ = false;
    /// Respawn sequences still running per racer (by object index and generation), so that the
    /// racer collides again only when the last of them ends.
    std::unordered_map<uint64_t, int> respawning_;
};

/// The member's name ("Circuit", ...).
const char* RaceTypeName(RaceManager::RaceType type);
/// The member named `name`, if any.
std::optional<RaceManager::RaceType> ParseRaceType(const std::string& name);

}  // namespace race
