#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "race/race_observer.h"
#include "replay/replay_observer.h"

namespace engine {
class TextMesh;
namespace ui {
class Image;
class RectTransform;
class Text;
}  // namespace ui
}  // namespace engine
namespace race {
class Statistics;
}
namespace control {
class DriftPointController;
}

namespace hud {

using engine::Color;
using engine::Ref;

/// One row of a table: the grid, the live standings or the results.
struct RacerInfoUI {
    /// Position number; in the live standings its parent element is the whole row.
    Ref<engine::ui::Text> position;
    /// Racer name (with the speed-trap sum in speed-trap races).
    Ref<engine::ui::Text> name;
    Ref<engine::ui::Text> vehicleName;
    Ref<engine::ui::Text> bestLapTime;
    /// Total race time or the racer's status.
    Ref<engine::ui::Text> totalTime;
    /// Results only: time behind the winner, and the currency the place pays.
    Ref<engine::ui::Text> gap;
    Ref<engine::ui::Text> prize;
};

/// The racing HUD's texts.
struct RacingUI {
    Ref<engine::ui::Text> rank;
    Ref<engine::ui::Text> lap;
    Ref<engine::ui::Text> currentLapTime;
    Ref<engine::ui::Text> previousLapTime;
    Ref<engine::ui::Text> bestLapTime;
    Ref<engine::ui::Text> totalTime;
    /// Countdown numbers and "GO!".
    Ref<engine::ui::Text> countdown;
    /// Short messages ("Final Lap!").
    Ref<engine::ui::Text> raceInfo;
    /// "RACE COMPLETED"; kept directly under the race panel so it outlives the hiding.
    Ref<engine::ui::Text> finishedText;
    std::vector<RacerInfoUI> inRaceStandings;
    Color playerColor{0.0f, 1.0f, 0.0f, 1.0f};
    Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Ref<engine::ui::Text> wrongwayText;
    Ref<engine::ui::Image> wrongwayImage;
};

/// The vehicle gauges.
struct VehicleUI {
    Ref<engine::ui::Text> currentSpeed;
    Ref<engine::ui::Text> currentGear;
    /// Nitro left as fill amount 0..1.
    Ref<engine::ui::Image> nitroBar;
    /// Found by the object names "3DSpeedText" and "3DGearText" while unassigned.
    Ref<engine::TextMesh> speedText3D;
    Ref<engine::TextMesh> gearText3D;
    Ref<engine::ui::RectTransform> needle;
    /// Degrees at zero speed.
    float minNeedleAngle = -20.0f;
    /// Degrees at full scale; also the speed of full scale before the multiplier.
    float maxNeedleAngle = 220.0f;
    float rotationMultiplier = 0.85f;
    /// Last needle angle, degrees.
    float needleRotation = 0.0f;
};

/// The drift panel's texts.
struct DriftingUI {
    Ref<engine::GameObject> driftPanel;
    Ref<engine::ui::Text> totalDriftPoints;
    Ref<engine::ui::Text> currentDriftPoints;
    Ref<engine::ui::Text> driftMultiplier;
    Ref<engine::ui::Text> driftStatus;
    Ref<engine::ui::Text> goldPoints;
    Ref<engine::ui::Text> silverPoints;
    Ref<engine::ui::Text> bronzePoints;
};

/// Drift results texts and medals.
struct DriftResults {
    Ref<engine::ui::Text> totalPoints;
    Ref<engine::ui::Text> driftRaceTime;
    Ref<engine::ui::Text> bestDrift;
    Ref<engine::ui::Text> longestDrift;
    Ref<engine::ui::Image> gold;
    Ref<engine::ui::Image> silver;
    Ref<engine::ui::Image> bronze;
};

/// Reward texts of the complete panel.
struct Rewards {
    Ref<engine::ui::Text> rewardCurrency;
    Ref<engine::ui::Text> rewardVehicle;
    Ref<engine::ui::Text> rewardTrack;
};

/// The replay panel's texts and marks that follow the playback.
struct ReplayControlsUI {
    /// "REPLAY", then the speed or "PAUSED" while it is not plain playback.
    Ref<engine::ui::Text> status;
    /// The pause button's label: "PAUSE", or "PLAY" while paused.
    Ref<engine::ui::Text> pauseLabel;
    /// A mark on a control, shown while the playback runs at `speed` (0: paused).
    struct Mark {
        int speed = 1;
        Ref<engine::GameObject> mark;
    };
    std::vector<Mark> marks;
};

/// The race scene's interface controller: the panel set of each race state, the HUD redrawn
/// every frame, info messages, the grid, standings, results and rewards, the screen fades and
/// the operations the race screens' controls are bound to. Every element reference may be
/// empty; an empty one is skipped.
class RaceUI : public engine::Component, public race::RaceObserver, public replay::ReplayObserver {
    ENGINE_COMPONENT(RaceUI)
  public:
    static inline Ref<RaceUI> instance;

    // What the race and its replay tell the interface (race_ui_events.cpp).
    void OnRaceStateChanged(race::RaceManager& race) override;
    void OnCountdownText(const std::string& text) override;
    void OnRacersSpawned(race::RaceManager& race) override;
    void OnRaceInfo(const std::string& text, float seconds, const engine::Color& color) override;
    void OnDriftInfo(engine::Component& owner, const std::string& text,
                     const engine::Color& color) override;
    void OnPlayerFinished(race::RaceManager& race, const std::string& finishedText) override;
    void OnRewardPaid(const std::string& currency, const std::string& vehicleUnlock,
                      const std::string& trackUnlock, int place) override;
    void OnPlayerKnockedOut(race::RaceManager& race, const std::string& title,
                            const std::string& reason) override;
    void OnReplayCut(float fadeSpeed) override;

    Ref<race::Statistics> player;
    Ref<control::DriftPointController> driftpointcontroller;
    /// Root of the on-screen driving controls; hidden when the replay shows.
    Ref<engine::GameObject> ControllersUI;
    Ref<engine::GameObject> startingGridPanel;
    std::vector<RacerInfoUI> startingGrid;
    Ref<engine::GameObject> racePanel;
    Ref<engine::GameObject> pausePanel;
    RacingUI racingUI;
    DriftingUI driftUI;
    VehicleUI vehicleUI;
    Ref<engine::GameObject> failRacePanel;
    Ref<engine::ui::Text> failTitle;
    Ref<engine::ui::Text> failReason;
    Ref<engine::GameObject> raceCompletePanel;
    /// Results table, in every mode but drift.
    Ref<engine::GameObject> raceResultsPanel;
    /// Drift results, in drift races only.
    Ref<engine::GameObject> driftResultsPanel;
    std::vector<RacerInfoUI> raceResults;
    DriftResults driftResults;
    Rewards rewardTexts;
    Ref<engine::GameObject> replayPanel;
    /// Replay progress, as fill amount.
    Ref<engine::ui::Image> progressBar;
    ReplayControlsUI replayControls;
    /// Full-screen image whose alpha the fades change.
    Ref<engine::ui::Image> screenFade;
    /// Alpha per second of the fade at scene start; leaving fades twice as fast.
    float fadeSpeed = 0.5f;
    bool fadeOnStart = true;
    bool fadeOnExit = true;
    /// Scene that `Exit` loads.
    std::string menuScene = "Menu";
    /// Messages waiting while another one shows.
    std::vector<std::string> raceInfos;
    /// The store page address the application identifier is appended to (`Rate`).
    std::string storeAddress = "market://details?id=";
    std::string applicationIdentifier = "com.leanline.game";

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// Empties the tables and texts; the standings rows hide until they are refreshed.
    void ClearUI();
    /// Shows the drift panel and the matching results container by race type.
    void ConfigureUiBasedOnRaceType();
    /// Shows the panel set of the current race state.
    void UpdateUIPanels();

    // The HUD layouts, one per mode.
    void UpdateUI();
    void DefaultUI();
    void CheckpointRaceUI();
    void EliminationRaceUI();
    void DriftRaceUI();
    /// Time trials (laps without a total).
    void TimeTrialUI();
    /// "Last " + the previous lap, or "Last --:--:--".
    std::string GetPrevLapTime() const;
    /// "Best " + the stored best lap of this track, or "Best --:--:--".
    std::string GetBestLapTime() const;
    /// Speed, gear, needle, nitro and the 3D dashboard texts of the player's vehicle.
    void VehicleGUI();
    void WrongwayUI();
    /// The progress bar, the status line, the pause label and the marks of the running speed.
    void ShowReplayUI();
    /// What the replay status line says at a playback speed: "REPLAY", "REPLAY  2x",
    /// "REPLAY  << 2x" (backwards) or "REPLAY  PAUSED".
    static std::string ReplayStatus(int playbackSpeed);

    /// Shows a message for `time` seconds of game time in colour `c`, then fades it over 0.5 s.
    /// A message arriving while another shows waits; waiting ones show newest first, 2 s each
    /// in white.
    void ShowRaceInfo(const std::string& info, float time, const Color& c);
    engine::Routine RaceInfo(std::string info, float time, Color c);
    void CheckRaceInfoList();
    /// Drift status for 2 s; run by the drift scorer as its own sequence.
    engine::Routine ShowDriftRaceInfo(std::string info, Color c);

    void SetCountDownText(const std::string& value);
    void SetFinishedText(const std::string& word);
    /// Hides everything shown on the race panel but the finished text.
    void DisableRacePanelChildren();

    // Tables and end-of-race texts.
    void ShowStartingGrid();
    /// Shows the standings rows in use, once the racers exist.
    void RefreshInRaceStandings();
    void ShowInRaceStandings();
    void ShowRaceResults();
    void ShowDriftResults();
    void SetFailRace(const std::string& title, const std::string& reason);
    /// Sets each reward text whose argument is not empty; the currency line names the
    /// player's `place` when one is given.
    void SetRewardText(const std::string& currency, const std::string& vehicleUnlock,
                       const std::string& trackUnlock, int place = 0);

    // Fades and the race screens' controls.
    /// Opaque at once, then clears at `speed` alpha per second; nothing while the image shows.
    engine::Routine ScreenFadeOut(float speed);
    /// Darkens at `speed` alpha per second, then loads `scene`.
    engine::Routine ScreenFadeIn(float speed, std::string scene);
    void PauseResume();
    /// Starts the countdown from the starting grid after `time` seconds.
    void StartCountDown(float time);
    void Restart();
    void RETRY();
    void GOTOHOME();
    void Exit();
    /// Opens the store page and thanks the player with currency.
    void Rate();

    // Layout that follows what the texts hold.
    /// Moves the filled time lines of the times card up together and fits the card around
    /// them, so a mode that uses fewer lines shows no empty rows.
    void CompactTimesCard();
    /// Shows the table rows that have a racer (and the header) and hides the rest.
    static void ShowRowsInUse(std::vector<RacerInfoUI>& rows, size_t used);
    /// Shrinks `text` from `largest` towards `smallest` until it fits its box on one line;
    /// when even the smallest size is too wide, shortens the text before its last `keepTail`
    /// bytes and marks the cut with a full stop.
    static void FitText(engine::ui::Text* text, int largest, int smallest, size_t keepTail = 0);

  private:
    /// The best-lap text is drawn every frame but changes only when the store does.
    mutable std::string bestLapText_;
    mutable std::string bestLapScene_;
    mutable unsigned long bestLapRevision_ = 0;
    mutable bool bestLapRead_ = false;

    /// The racer's name; in speed-trap races followed by the speed-trap sum in the game's
    /// speed unit ("Name  416 km/h").
    std::string RacerListName(const race::Statistics& racer, float speedRecord) const;
    /// Bytes at the end of the list name that follow the racer's name.
    size_t ListNameTail(const race::Statistics& racer, float speedRecord) const;
};

}  // namespace hud
