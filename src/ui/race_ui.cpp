// The race interface controller: panels by race state, the per-frame HUD and info messages.
#include "ui/race_ui.h"

#include <algorithm>

#include "ads/all_ads_settings.h"
#include "cameras/player_camera.h"
#include "control/drift_point_controller.h"
#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "engine/render/render_system.h"
#include "engine/text/text_mesh.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "replay/replay_manager.h"
#include "race/race_manager.h"
#include "race/race_mode.h"
#include "race/rank_manager.h"
#include "race/statistics.h"
#include "engine/core/number_format.h"
#include "vehicles/speed_display.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/car_physics_settings.h"
#include "vehicles/motorbike_controller.h"

namespace hud {

using namespace engine;
using engine::ui::Image;
using engine::ui::Text;
using race::RaceManager;
using race::RankManager;
using race::Statistics;

namespace {

// An element that is not assigned or no longer exists is skipped, so a layout may leave out texts
// and callers need no checks of their own.
void SetText(const Ref<Text>& ref, const std::string& value) {
    if (Text* t = ref.Get()) t->text = value;
}

void Show(const Ref<GameObject>& ref, bool on) {
    if (GameObject* go = ref.Get()) go->SetActive(on);
}

}  // namespace

void RaceUI::Awake() {
    instance = this;
}

void RaceUI::OnDestroy() {
    // Cleared only while it still points here, so destroying an older controller does not
    // unregister one that woke later.
    if (instance.Get() == this) instance = nullptr;
}

void RaceUI::Start() {
    if (fadeOnStart && screenFade) StartCoroutine(ScreenFadeOut(fadeSpeed));
    ClearUI();
    ConfigureUiBasedOnRaceType();
    UpdateUIPanels();
    // When the racers were spawned before this ran, their standings rows were shown before
    // ClearUI hid them again.
    RefreshInRaceStandings();
}

void RaceUI::ClearUI() {
    for (RacerInfoUI& row : startingGrid) {
        SetText(row.position, "");
        SetText(row.name, "");
        SetText(row.vehicleName, "");
    }
    for (size_t i = 0; i < racingUI.inRaceStandings.size(); ++i) {
        Text* position = racingUI.inRaceStandings[i].position.Get();
        if (!position) continue;
        position->text = std::to_string(i + 1);
        if (GameObject* row = position->gameObject()->ParentObject()) row->SetActive(false);
    }
    for (RacerInfoUI& row : raceResults) {
        SetText(row.position, "");
        SetText(row.name, "");
        SetText(row.totalTime, "");
        SetText(row.vehicleName, "");
        SetText(row.bestLapTime, "");
        SetText(row.gap, "");
        SetText(row.prize, "");
    }
    SetText(racingUI.raceInfo, "");
    SetText(racingUI.countdown, "");
    SetText(racingUI.finishedText, "");
    SetText(rewardTexts.rewardCurrency, "");
    SetText(rewardTexts.rewardVehicle, "");
    SetText(rewardTexts.rewardTrack, "");
}

void RaceUI::ConfigureUiBasedOnRaceType() {
    RaceManager* race = RaceManager::instance.Get();
    if (!race) return;
    const bool drift =
        race::RaceModes::Of(race->_raceType).Hud() == race::RaceMode::HudLayout::Drift;
    Show(driftUI.driftPanel, drift);
    Show(raceResultsPanel, !drift);
    Show(driftResultsPanel, drift);
    if (!drift) return;
    SetText(driftUI.goldPoints, FormatN0(race->goldDriftPoints));
    SetText(driftUI.silverPoints, FormatN0(race->silverDriftPoints));
    SetText(driftUI.bronzePoints, FormatN0(race->bronzeDriftPoints));
}

// Derives every race panel from the one current state, so at most one of the six is switched on,
// and it has to be called again after a state change. It is not free of side effects: each call
// while the race is complete asks for another interstitial.
void RaceUI::UpdateUIPanels() {
    RaceManager* race = RaceManager::instance.Get();
    if (!race) return;
    using State = RaceManager::RaceState;
    const State s = race->_raceState;
    Show(startingGridPanel, s == State::StartingGrid);
    Show(racePanel, s == State::Racing);
    Show(pausePanel, s == State::Paused);
    Show(failRacePanel, s == State::KnockedOut);
    Show(raceCompletePanel, s == State::Complete);
    Show(replayPanel, s == State::Replay);
    // Only the hiding happens here; leaving the replay does not bring these controls back through
    // this method.
    if (s == State::Replay) Show(ControllersUI, false);
    if (s == State::Complete) {
        if (auto* ads = ads::AllAdsSettings::Instance.Get()) {
            ads->ShowInterstitial();
            ads->HideBanner();
        }
    }
}

void RaceUI::Update() {
    // The search repeats every frame until an object tagged "Player" with `Statistics` turns up,
    // and starts again should that one be destroyed. The HUD is first filled on the frame after
    // the find. The drift scorer is looked up only at that moment, so it must already be on the
    // player by then.
    if (!player) {
        GameObject* found = GameObject::FindWithTag("Player");
        Statistics* stats = found ? found->GetComponent<Statistics>() : nullptr;
        if (stats) {
            player = stats;
            if (auto* drift = found->GetComponent<control::DriftPointController>())
                driftpointcontroller = drift;
        }
        return;
    }
    // Mid-race the HUD's texts, standings and gauges are only ever seen: a headless race that
    // draws nothing leaves them (the panels of each race state still come and go).
    const RaceManager* race = RaceManager::instance.Get();
    if (!RenderSystem::FramesSeen() && race && race->_raceState == RaceManager::RaceState::Racing)
        return;
    UpdateUI();
    VehicleGUI();
}

void RaceUI::UpdateUI() {
    RaceManager* race = RaceManager::instance.Get();
    if (!race) return;
    const race::RaceMode& mode = race::RaceModes::Of(race->_raceType);
    using Layout = race::RaceMode::HudLayout;
    switch (mode.Hud()) {
        case Layout::Default:
            DefaultUI();
            break;
        case Layout::Checkpoints:
            CheckpointRaceUI();
            break;
        case Layout::Elimination:
            EliminationRaceUI();
            break;
        case Layout::Drift:
            DriftRaceUI();
            break;
        case Layout::TimeTrial:
            // Endless laps: a layout of their own, without a lap total.
            TimeTrialUI();
            break;
    }
    CompactTimesCard();
    using State = RaceManager::RaceState;
    switch (race->_raceState) {
        case State::StartingGrid:
            ShowStartingGrid();
            break;
        case State::Racing:
            ShowInRaceStandings();
            WrongwayUI();
            break;
        case State::Complete:
            if (mode.ShowsDriftResults())
                ShowDriftResults();
            else
                ShowRaceResults();
            break;
        case State::Replay:
            ShowReplayUI();
            break;
        case State::Paused:
        case State::KnockedOut:
            break;
    }
}

namespace {

/// Height of the info line in drift races, under the drift panel and its medal targets.
constexpr float kDriftInfoY = -500.0f;

std::string RankText(const Statistics& p) {
    const RankManager* ranks = RankManager::instance.Get();
    // Without a rank manager the total reads 0, as in "Pos 2/0".
    return Str("Pos ", p.rank, "/", ranks ? ranks->currentRacers : 0);
}

}  // namespace

void RaceUI::DefaultUI() {
    const Statistics* p = player.Get();
    const RaceManager* race = RaceManager::instance.Get();
    if (!p || !race) return;
    SetText(racingUI.rank, RankText(*p));
    SetText(racingUI.lap, Str("Lap ", p->lap, "/", race->totalLaps));
    SetText(racingUI.currentLapTime, "Current " + p->currentLapTime);
    SetText(racingUI.totalTime, "Total " + p->totalRaceTime);
    SetText(racingUI.previousLapTime, GetPrevLapTime());
    SetText(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::CheckpointRaceUI() {
    const Statistics* p = player.Get();
    const RaceManager* race = RaceManager::instance.Get();
    if (!p || !race) return;
    // Checkpoints are counted over the whole race: 8 on the track and 3 laps give "CP 5/24" at the
    // fifth. `std::max` stops a negative lap count from wrapping to a huge unsigned number.
    const size_t total = p->checkpoints.size() * static_cast<size_t>(std::max(race->totalLaps, 0));
    SetText(racingUI.rank, RankText(*p));
    SetText(racingUI.lap, Str("CP ", p->checkpoint, "/", total));
    SetText(racingUI.currentLapTime, "Time : " + p->currentLapTime);
    SetText(racingUI.bestLapTime, GetBestLapTime());
    // Blanked rather than skipped, so that no earlier text stays in these two lines.
    SetText(racingUI.previousLapTime, "");
    SetText(racingUI.totalTime, "");
}

void RaceUI::EliminationRaceUI() {
    const Statistics* p = player.Get();
    const RaceManager* race = RaceManager::instance.Get();
    if (!p || !race) return;
    SetText(racingUI.rank, RankText(*p));
    SetText(racingUI.lap, Str("Lap ", p->lap, "/", race->totalLaps));
    // The current-lap line shows the race's elimination counter here, not a time of the player's
    // own.
    SetText(racingUI.currentLapTime, "Time : " + RaceManager::FormatTime(race->eliminationCounter));
    SetText(racingUI.totalTime, "Total " + p->totalRaceTime);
    SetText(racingUI.previousLapTime, GetPrevLapTime());
    SetText(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::DriftRaceUI() {
    const Statistics* p = player.Get();
    const RaceManager* race = RaceManager::instance.Get();
    if (!p || !race) return;
    if (const control::DriftPointController* drift = driftpointcontroller.Get()) {
        SetText(driftUI.totalDriftPoints, FormatN0(drift->totalDriftPoints) + " Pts");
        // An empty string takes the line off the screen while no drift is scoring. The multiplier
        // works alike: 1 shows nothing, 2 shows "x 2".
        SetText(driftUI.currentDriftPoints,
                drift->currentDriftPoints > 0.0f
                    ? "+ " + FormatN0(drift->currentDriftPoints) + " Pts"
                    : std::string());
        SetText(driftUI.driftMultiplier,
                drift->driftMultiplier >= 2 ? Str("x ", drift->driftMultiplier) : std::string());
    }
    // A drift race has no running order: the card shows the medal the points earn so far.
    static const char* const kMedals[] = {"No medal", "Gold", "Silver", "Bronze"};
    // Ranks 1 to 3 index the medals directly; any other rank, such as 0 or 4, falls back to entry
    // 0, "No medal".
    SetText(racingUI.rank, kMedals[p->rank >= 1 && p->rank <= 3 ? p->rank : 0]);
    // Messages show under the drift panel, not over the points.
    if (Text* info = racingUI.raceInfo.Get())
        if (auto* rt = info->GetComponent<engine::ui::RectTransform>())
            rt->anchoredPosition.y = kDriftInfoY;
    SetText(racingUI.lap, Str("Lap ", p->lap, "/", race->totalLaps));
    SetText(racingUI.currentLapTime, "Time " + p->currentLapTime);
    SetText(racingUI.totalTime, "Total " + p->totalRaceTime);
    SetText(racingUI.previousLapTime, GetPrevLapTime());
    SetText(racingUI.bestLapTime, GetBestLapTime());
}

// Needs no race manager, unlike the other layouts, because there is no lap total to show.
void RaceUI::TimeTrialUI() {
    const Statistics* p = player.Get();
    if (!p) return;
    SetText(racingUI.rank, RankText(*p));
    SetText(racingUI.lap, Str("Lap ", p->lap));
    SetText(racingUI.currentLapTime, "Current " + p->currentLapTime);
    SetText(racingUI.totalTime, "Total " + p->totalRaceTime);
    SetText(racingUI.previousLapTime, GetPrevLapTime());
    SetText(racingUI.bestLapTime, GetBestLapTime());
}

std::string RaceUI::GetPrevLapTime() const {
    const Statistics* p = player.Get();
    if (p && !p->prevLapTime.empty()) return "Last " + p->prevLapTime;
    return "Last --:--:--";
}

std::string RaceUI::GetBestLapTime() const {
    const std::string scene = SceneManager::ActiveSceneName();
    // The HUD asks for this text every frame, so the stored value is read again only when the
    // preferences' revision or the scene has changed. `bestLapRead_` forces the first read, even
    // if the initial revision and scene name happen to match.
    if (!bestLapRead_ || bestLapRevision_ != Prefs::Revision() || bestLapScene_ != scene) {
        // Best times are kept per scene: the key is the common prefix followed by the scene name.
        const std::string key = data::kBestTime + scene;
        // A value refused for its length reads as empty and shows no best time.
        const std::string best = Prefs::GetString(key);
        bestLapText_ = !best.empty() ? "Best " + best : "Best --:--:--";
        bestLapScene_ = scene;
        bestLapRevision_ = Prefs::Revision();
        bestLapRead_ = true;
    }
    return bestLapText_;
}

void RaceUI::VehicleGUI() {
    const Statistics* p = player.Get();
    GameObject* vehicle = p ? p->gameObject() : nullptr;
    if (!vehicle) return;
    auto* car = vehicle->GetComponent<vehicles::Car_Controller>();
    auto* bike = vehicle->GetComponent<vehicles::Motorbike_Controller>();
    auto* physicsCar = vehicle->GetComponent<vehicles::CarPhysicsController>();

    // Every speed shows in the one unit of the settings, whatever the vehicle counts in. With
    // several controllers on one vehicle the last one tried wins, gauge by gauge.
    std::string gearText;
    bool haveSpeed = false;
    float speed = 0.0f;
    // Below zero: the vehicle has no nitro, and the gauge is hidden.
    float nitro = -1.0f;
    if (car) {
        speed = vehicles::ToDisplayUnit(car->currentSpeed, *vehicle);
        gearText = std::to_string(car->currentGear);
        nitro = car->nitroCapacity;
        haveSpeed = true;
    }
    if (bike) {
        speed = vehicles::ToDisplayUnit(bike->currentSpeed, *vehicle);
        gearText = std::to_string(bike->currentGear);
        nitro = bike->enableNitro ? bike->nitroCapacity : -1.0f;
        haveSpeed = true;
    }
    if (physicsCar) {
        speed = vehicles::ToDisplayUnit(physicsCar->speed, *vehicle);
        gearText = std::to_string(physicsCar->currentGear);
        nitro = -1.0f;
        haveSpeed = true;
    }
    const std::string speedText = vehicles::SpeedText(speed);
    const std::string& speed3D = speedText;

    if (haveSpeed) {
        SetText(vehicleUI.currentSpeed, speedText);
        SetText(vehicleUI.currentGear, gearText);
    }
    const float t =
        haveSpeed && vehicleUI.maxNeedleAngle != 0.0f ? speed / vehicleUI.maxNeedleAngle : 0.0f;
    const float scaled = std::clamp(t * vehicleUI.rotationMultiplier, 0.0f, 1.0f);
    vehicleUI.needleRotation =
        vehicleUI.minNeedleAngle + (vehicleUI.maxNeedleAngle - vehicleUI.minNeedleAngle) * scaled;
    if (engine::ui::RectTransform* needle = vehicleUI.needle.Get()) {
        Transform* nt = needle->transform();
        Vector3 euler = nt->localEulerAngles();
        euler.z = -vehicleUI.needleRotation;
        nt->SetLocalEulerAngles(euler);
    }
    if (Image* bar = vehicleUI.nitroBar.Get()) {
        if (nitro >= 0.0f) bar->fillAmount = nitro;
        // The gauge's frame carries the bar and its caption.
        GameObject* gauge = bar->gameObject()->ParentObject();
        if (!gauge) gauge = bar->gameObject();
        if (gauge->activeSelf() != (nitro >= 0.0f)) gauge->SetActive(nitro >= 0.0f);
    }

    if (!vehicleUI.speedText3D)
        if (GameObject* go = GameObject::Find("3DSpeedText"))
            vehicleUI.speedText3D = go->GetComponent<TextMesh>();
    if (!vehicleUI.gearText3D)
        if (GameObject* go = GameObject::Find("3DGearText"))
            vehicleUI.gearText3D = go->GetComponent<TextMesh>();
    if (haveSpeed) {
        // The dashboard is read from the onboard views; from the chase view it would float
        // over the road in front of the vehicle, so it stays blank there.
        const auto* view = FindObjectOfType<cameras::PlayerCamera>();
        const bool onboard = view && view->index >= 0;
        if (TextMesh* mesh = vehicleUI.speedText3D.Get()) mesh->SetText(onboard ? speed3D : "");
        if (TextMesh* mesh = vehicleUI.gearText3D.Get()) mesh->SetText(onboard ? gearText : "");
    }
}

void RaceUI::WrongwayUI() {
    const Statistics* p = player.Get();
    // Without a player the warning is switched off rather than left as it was.
    const bool wrong = p && p->goingWrongway;
    SetText(racingUI.wrongwayText, wrong ? "Wrong Way!" : "");
    if (Image* img = racingUI.wrongwayImage.Get()) img->SetEnabled(wrong);
}

void RaceUI::ShowRaceInfo(const std::string& info, float time, const Color& c) {
    StartCoroutine(RaceInfo(info, time, c));
}

// The message and colour are taken by value because the coroutine goes on after `ShowRaceInfo` has
// returned, when references to the caller's arguments could be gone.
Routine RaceUI::RaceInfo(std::string info, float time, Color c) {
    Text* text = racingUI.raceInfo.Get();
    if (!text) co_return;
    // Text in the element means that a message is still showing or fading, so the new one waits in
    // `raceInfos`. Only its words are kept; its time and colour are not.
    if (!text->text.empty()) {
        raceInfos.push_back(info);
        co_return;
    }
    text->text = info;
    text->color = Color(c.r, c.g, c.b, 1.0f);
    co_await Wait(time);
    float alpha = 1.0f;
    while (alpha > 0.0f) {
        // Alpha drops by 2 per second, so the fade takes half a second on top of `time`. The
        // element is fetched again after each wait, since it may be destroyed in between.
        alpha -= 2.0f * Time::deltaTime;
        if (Text* t = racingUI.raceInfo.Get()) t->color = Color(c.r, c.g, c.b, alpha);
        co_await NextFrame();
    }
    // Has to be emptied before the list is checked: the next `RaceInfo` would otherwise take the
    // element for busy and put its message back in the list.
    if (Text* t = racingUI.raceInfo.Get()) t->text = "";
    CheckRaceInfoList();
}

void RaceUI::CheckRaceInfoList() {
    if (raceInfos.empty()) return;
    // The newest waiting message goes first: if B and then C arrive while A is showing, C follows
    // A and B comes last.
    std::string next = raceInfos.back();
    raceInfos.pop_back();
    // Waiting messages are shown in white for two seconds. Each one ends by calling this method
    // again, which empties the list one by one.
    StartCoroutine(RaceInfo(next, 2.0f, Color(1.0f, 1.0f, 1.0f, 1.0f)));
}

Routine RaceUI::ShowDriftRaceInfo(std::string info, Color c) {
    // Runs on the drift scorer: keep only the element, not this controller, across the wait.
    Ref<Text> status = driftUI.driftStatus;
    if (!status) co_return;
    // There is no waiting list as in `RaceInfo`: a new status replaces the current one at once.
    status->text = info;
    status->color = c;
    co_await Wait(2.0f);
    if (Text* t = status.Get()) t->text = "";
}

void RaceUI::SetCountDownText(const std::string& value) {
    SetText(racingUI.countdown, value);
}

void RaceUI::SetFinishedText(const std::string& word) {
    SetText(racingUI.finishedText, word);
}

// Clears the race panel down to the finishing word. The panel itself stays active, because hiding
// it would hide that word as well.
void RaceUI::DisableRacePanelChildren() {
    Text* finished = racingUI.finishedText.Get();
    GameObject* panel = racePanel.Get();
    if (!finished || !panel) return;
    // Collect first: hiding a parent would hide its children from the walk.
    std::vector<GameObject*> shown;
    panel->VisitHierarchy(false, [&](const GameObject* go) {
        // Only the text's own object is spared, not the objects above it, so it must sit directly
        // under the panel to stay visible.
        if (go != panel && go != finished->gameObject())
            shown.push_back(const_cast<GameObject*>(go));
        return true;
    });
    for (GameObject* go : shown)
        go->SetActive(false);
}

std::string RaceUI::ReplayStatus(int playbackSpeed) {
    if (playbackSpeed == 0) return "REPLAY  PAUSED";
    if (playbackSpeed == 1) return "REPLAY";
    const std::string times = std::to_string(playbackSpeed < 0 ? -playbackSpeed : playbackSpeed);
    return playbackSpeed < 0 ? "REPLAY  << " + times + "x" : "REPLAY  " + times + "x";
}

void RaceUI::ShowReplayUI() {
    const replay::ReplayManager* replay = replay::ReplayManager::instance.Get();
    if (Image* bar = progressBar.Get())
        bar->fillAmount = replay ? Mathf::Clamp01(replay->ReplayPercent) : 0.0f;
    const int speed = replay ? replay->PlaybackSpeed : 1;
    Text* status = replayControls.status.Get();
    if (status && status->text != ReplayStatus(speed)) status->text = ReplayStatus(speed);
    SetText(replayControls.pauseLabel, speed == 0 ? "PLAY" : "PAUSE");
    for (const ReplayControlsUI::Mark& m : replayControls.marks)
        if (GameObject* go = m.mark.Get(); go && go->activeSelf() != (m.speed == speed))
            go->SetActive(m.speed == speed);
}

}  // namespace hud
