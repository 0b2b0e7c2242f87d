#include "race/race_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "audio/sound_manager.h"
#include "data/player_data.h"
#include "data/pref_keys.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/number_format.h"
#include "engine/platform/prefs.h"
#include "race/checkpoint.h"
#include "race/checkpoint_container.h"
#include "race/data_loader.h"
#include "race/race_mode.h"
#include "race/race_observer.h"
#include "race/race_parts.h"
#include "race/race_recorder.h"
#include "race/rank_manager.h"
#include "race/spawnpoint_container.h"
#include "race/statistics.h"
#include "race/time_trial_config.h"
#include "race/waypoint_circuit.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/car_physics_settings.h"
#include "vehicles/motorbike_controller.h"

namespace race {

using namespace engine;
using vehicles::CarPhysicsController;
using vehicles::CarPhysicsSettings;

namespace {
// Upper limit that SpawnRacers puts on totalLaps after Start has applied the rules of the race
// type.
constexpr int kMaxLaps = 1000;
}  // namespace

void RaceManager::Awake() {
    Time::timeScale = 1.0f;

    auto* circuit = FindObjectOfType<WaypointCircuit>();
    if (!circuit) {
        Log::Error("No race route found! Please add a WaypointCircuit to your scene.");
        return;
    }
    pathContainer = circuit->transform();
    auto* grid = FindObjectOfType<SpawnpointContainer>();
    if (!grid) {
        Log::Error("No starting grid found! Please add a SpawnpointContainer to your scene.");
        return;
    }
    spawnpointContainer = grid->transform();
    auto* checkpoints = FindObjectOfType<CheckpointContainer>();
    if (!checkpoints) {
        Log::Error("No checkpoints found! Please add a CheckpointContainer to your scene.");
        return;
    }
    checkpointContainer = checkpoints->transform();

    instance = this;
    Time::targetFrameRate = 125;

    if (loadRacePreferences) {
        if (auto* loader = FindObjectOfType<DataLoader>())
            loader->LoadRacePreferences(*this);
        else
            Log::Warning("Add a DataLoader component to your scene to load race preferences!");
    }

    CarPhysicsSettings::Instance().ApplyControlsPreference(Prefs::GetInt(data::kControls, 0));
    setUp_ = true;
}

void RaceManager::Start() {
    if (!setUp_) return;
    Log::Info(Str(RaceTypeName(_raceType), "==type"));

    RaceModes::Of(_raceType).Configure(*this);

    ConfigureNodes();
    SpawnRacers();
    Invoke(
        "ChangeWheels", [this] { ChangeWheels(); }, 0.5f);
}

void RaceManager::SwitchRaceState(RaceState state) {
    _raceState = state;
    RaceObserver::TellAll([this](RaceObserver& o) { o.OnRaceStateChanged(*this); });
}

Routine RaceManager::Countdown(float delay) {
    // Time trials start on the line instead.
    if (RaceModes::Of(_raceType).FlyingStart()) co_return;
    SwitchRaceState(RaceState::Racing);
    RaceObserver::TellAll([this](RaceObserver& o) { o.OnCountdownStarted(*this); });
    audio::SoundManager* sound = audio::SoundManager::instance.Get();
    if (sound && sound->musicStart == audio::SoundManager::MusicStart::BeforeCountdown)
        sound->StartMusic();
    co_await Wait(delay);

    startCountdown = true;
    currentCountdownTime = countdownFrom + 1;
    // `countdownTimer` is left as it stands: its configured value is the first interval's length.
    while (startCountdown) {
        countdownTimer -= Time::deltaTime;
        if (currentCountdownTime <= 0) {
            startCountdown = false;
            SetCountDownText("GO!");
            if (auto* sm = audio::SoundManager::instance.Get())
                sm->PlayDefaultSound(sm->defaultSounds.startRaceSound);
            StartRace();
            co_await Wait(1.0f);
            SetCountDownText("");
            co_await NextFrame();
            co_return;
        }
        if (countdownTimer < 0.01f) {
            currentCountdownTime -= 1;
            countdownTimer = 1.0f;
            if (currentCountdownTime >= 1) {
                SetCountDownText(std::to_string(currentCountdownTime));
                if (auto* sm = audio::SoundManager::instance.Get())
                    sm->PlayDefaultSound(sm->defaultSounds.countdownSound);
            }
        }
        co_await NextFrame();
    }
}

void RaceManager::StartRace() {
    for (Statistics* racer : Racers()) {
        GameObject* go = racer->gameObject();
        if (auto* car = go->GetComponent<vehicles::Car_Controller>()) car->controllable = true;
        if (auto* bike = go->GetComponent<vehicles::Motorbike_Controller>())
            bike->controllable = true;
        if (auto* car = go->GetComponent<CarPhysicsController>()) car->canControl = true;
        if (RaceModes::Of(_raceType).EliminatesOnTimer()) eliminationList.emplace_back(racer);
    }
    if (enableReplay)
        if (auto* recorder = GetComponent<RaceRecorder>())
            recorder->GetRacersAndStartRecording(Racers());
    audio::SoundManager* sound = audio::SoundManager::instance.Get();
    if (sound && sound->musicStart == audio::SoundManager::MusicStart::AfterCountdown)
        sound->StartMusic();
    raceStarted = true;
}

void RaceManager::EndRace(int rank) {
    StartCoroutine(EndRaceRoutine());
    raceCompleted = true;
    // A saved race shown again pays nothing. The recording goes on until every racer is in,
    // so that the replay holds the whole race.
    if (!RaceRecorder::ShowingSavedRace()) CalculateRaceRewards(rank);
}

Routine RaceManager::EndRaceRoutine() {
    // Any finishing position of a career level's race opens the next level; a quick race, or
    // a saved race shown again, opens none.
    const bool shown = RaceRecorder::ShowingSavedRace();
    if (!shown && data::Session::careerRace) UnlockNextLevel(data::Session::levelNo);
    RaceObserver::TellAll([this](RaceObserver& o) { o.OnPlayerFinished(*this, "RACE COMPLETED"); });
    co_await Wait(3.0f);
    if (autoStartReplay) AutoStartReplay();
    SwitchRaceState(RaceState::Complete);
    if (!shown && Prefs::GetInt(data::kTutorial, 0) == 0) {
        Prefs::SetInt(data::kTutorial, 1);
        Time::timeScale = 1.0f;
    }
}

void RaceManager::SetCountDownText(const std::string& text) {
    RaceObserver::TellAll([&text](RaceObserver& o) { o.OnCountdownText(text); });
}

void RaceManager::UnlockNextLevel(int levelNo) {
    // The level after the one finished, and never more: replaying a level, or finishing one
    // further on than the stored value, opens exactly the level after it.
    const int unlocked = Prefs::GetInt(data::kUnlockedLevel, 0);
    // With 3 stored, finishing level 3 stores 4 and finishing level 5 stores 6, while finishing
    // level 2 writes nothing. The last level has no successor, so it never changes the value.
    if (levelNo >= unlocked && levelNo < data::kLastLevel)
        Prefs::SetInt(data::kUnlockedLevel, std::max(unlocked, levelNo + 1));
}

void RaceManager::PauseRace() {
    if (raceCompleted || _raceState == RaceState::StartingGrid) return;
    if (_raceState == RaceState::Paused) {
        SwitchRaceState(RaceState::Racing);
        Time::timeScale = 1.0f;
        if (auto* sm = audio::SoundManager::instance.Get()) sm->SetVolume();
    } else {
        RaceObserver::TellAll([this](RaceObserver& o) { o.OnPausing(*this); });
        SwitchRaceState(RaceState::Paused);
        Time::timeScale = 0.0f;
        AudioListener::SetVolume(0.0f);
    }
}

void RaceManager::Next() {
    // A static flag, so it outlives this object when the scene is replaced.
    isNext = true;
    SceneManager::LoadScene(1);
}

// The route is treated as a closed loop: with 4 nodes, node 3 looks at node 0. An empty container
// skips the loop body, so the remainder by `count` is never taken with zero.
void RaceManager::ConfigureNodes() {
    Transform* container = pathContainer.Get();
    if (!container) return;
    std::vector<Transform*> nodes = DescendantsInOrder(container);
    const size_t count = nodes.size();
    for (size_t i = 0; i < count; ++i) {
        Transform* next = nodes[(i + 1) % count];
        // Two nodes in the same place, or a single node that is its own successor, give no
        // direction to look in and keep their rotation.
        if (Vec3::SqrMagnitude(next->position() - nodes[i]->position()) > 0.0f)
            nodes[i]->LookAt(next->position());
    }
    if (auto* circuit = container->GetComponent<WaypointCircuit>()) {
        // Turning a node moves any node below it, so the loop is read again.
        circuit->CachePositionsAndDistances();
        // The last cached distance is taken as the length of the whole lap. An empty cache leaves
        // `raceDistance` as it was.
        if (!circuit->distances.empty()) raceDistance = circuit->distances.back();
    }
}

// The upper limit is tested first: (6, 4) gives 4, (0, 4) gives 1 and (3, 4) gives 3. `otherVal`
// must be at least 1 for the result to be so; SpawnRacers ensures this by returning early on an
// empty grid.
int RaceManager::SetValue(int val, int otherVal) {
    if (otherVal < val) return otherVal;
    return val < 2 ? 1 : val;
}

void RaceManager::SpawnRacers() {
    GameObject* player = playerCar.Get();
    if (!player) {
        Log::Error("Please add a player vehicle!");
        return;
    }
    std::vector<Transform*> slots = DescendantsInOrder(spawnpointContainer.Get());
    if (slots.empty()) {
        Log::Error("Please add spawnpoints to the SpawnpointContainer!");
        return;
    }
    spawnpoints.assign(slots.begin(), slots.end());

    totalRacers = SetValue(totalRacers, static_cast<int>(slots.size()));
    playerStartRank = SetValue(playerStartRank, totalRacers);
    totalLaps = std::clamp(totalLaps, 1, kMaxLaps);
    // The upper bound is exclusive: the player never starts from the back of the grid.
    if (_playerSpawnPosition == PlayerSpawnPosition::Randomized)
        playerStartRank = Random::Range(1, totalRacers);

    if (static_cast<int>(opponentCars.size()) < totalRacers - 1) {
        _aiSpawnType = AISpawnType::Randomized;
        allowDuplicateRacers = true;
    }

    for (int i = 0; i < totalRacers; ++i) {
        Transform* slot = slots[i];
        const bool playerSlot = i == playerStartRank - 1;
        if (!playerSlot && !opponentCars.empty()) {
            size_t pick = 0;
            if (_aiSpawnType == AISpawnType::Randomized)
                pick = static_cast<size_t>(Random::Range(0, static_cast<int>(opponentCars.size())));
            GameObject* opponent = opponentCars[pick].Get();
            if (_aiSpawnType == AISpawnType::Order || !allowDuplicateRacers)
                opponentCars.erase(opponentCars.begin() + static_cast<long>(pick));
            if (opponent) Instantiate(opponent, slot->position(), slot->rotation());
        } else if (playerSlot) {
            Transform* start = slot;
            if (RaceModes::Of(_raceType).FlyingStart() && timeTrialStartPoint)
                start = timeTrialStartPoint.Get();
            GameObject* racer = Instantiate(player, start->position(), start->rotation());
            if (auto* car = racer ? racer->GetComponent<CarPhysicsController>() : nullptr)
                CarPhysicsSettings::Instance().activePlayerVehicle = car;
            if (racer && RaceModes::Of(_raceType).FlyingStart())
                racer->AddComponent<TimeTrialConfig>();
            if (racer && parts) parts->AddPlayerParts(*this, *racer);
        }
    }

    if (RankManager* ranks = RankManager::instance.Get()) ranks->RefreshRacerCount();
    RaceObserver::TellAll([this](RaceObserver& o) { o.OnRacersSpawned(*this); });
    SetRacerPreferences();

    if (showStartingGrid) {
        // A control on the grid screen starts the countdown later.
        RaceObserver::TellAll([this](RaceObserver& o) { o.OnStartingGrid(*this); });
        return;
    }
    StartCoroutine(Countdown(countdownDelay));
}

void RaceManager::SetRacerPreferences() {
    if (opponentNamesList.empty()) LoadRacerNames();
    for (Statistics* racer : Racers()) {
        GameObject* go = racer->gameObject();
        go->name = ReplaceString(go->name, "(Clone)");
        if (go->CompareTag("Player")) {
            if (assignPlayerName) racer->racerDetails.racerName = playerName;
            if (showRacerPointers) AttachPointer(playerPointer.Get(), go);
            continue;
        }
        // Once the names run out, opponents keep the names their vehicles came with.
        if (assignAiRacerNames && !opponentNamesList.empty()) {
            const int pick = Random::Range(0, static_cast<int>(opponentNamesList.size()));
            racer->racerDetails.racerName = opponentNamesList[pick];
            opponentNamesList.erase(opponentNamesList.begin() + pick);
        }
        if (showRacerNames) AttachLabel(go);
        if (showRacerPointers) AttachPointer(opponentPointer.Get(), go);
        if (parts) parts->SetDifficulty(*go, aiDifficulty);
    }
}

void RaceManager::AttachLabel(GameObject* racer) {
    GameObject* label = racerName.Get();
    if (label && racer && parts) parts->AttachLabel(*label, *racer);
}

void RaceManager::AttachPointer(GameObject* pointerTemplate, GameObject* racer) {
    if (pointerTemplate && racer && parts) parts->AttachPointer(*pointerTemplate, *racer);
}

// Splits the resource into `opponentNamesList`, adding to what is already there. A missing
// resource leaves both fields untouched, and opponents then keep their own names.
void RaceManager::LoadRacerNames() {
    std::optional<std::string> text = Resources::LoadText("RacerNames");
    if (!text) {
        Log::Warning(
            "Names not found! Please add a .txt file named 'RacerNames' with a list of names to "
            "/Resources folder.");
        return;
    }
    opponentNames = *text;
    // A line ends at a line feed, a carriage return or both; a last line without an ending
    // still counts, an ending at the very end adds no empty line.
    const std::string& s = *opponentNames;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            opponentNamesList.push_back(s.substr(start));
            break;
        }
        opponentNamesList.push_back(s.substr(start, end - start));
        // A carriage return with a line feed counts as one ending. For "A\r\nB" the ending is
        // found at 1 and the next name starts at 3; stepping by 1 would add an empty name between
        // them. A blank line in the middle does add an empty name.
        start = end + ((s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ? 2 : 1);
    }
}

std::string RaceManager::ReplaceString(const std::string& value, const std::string& toRemove) {
    // An empty search text is found at every position and erases nothing, so the loop below would
    // never end.
    if (toRemove.empty()) return value;
    std::string out = value;
    // The search resumes at the place of the last removal: "Car(Clone)(Clone)" is cut at 3 twice
    // and leaves "Car".
    for (size_t at = out.find(toRemove); at != std::string::npos; at = out.find(toRemove, at))
        out.erase(at, toRemove.size());
    return out;
}

void RaceManager::ChangeWheels() {
    CarPhysicsSettings::Instance().ChangeWheels(Prefs::GetInt(data::kSelectdRim, 0));
}

void RaceManager::ChangeLayer(Transform* racer, const std::string& layerName) {
    if (!racer) return;
    const int layer = Layers::NameToLayer(layerName);
    // A negative index means that the name is unknown; the parts then keep their layers.
    if (layer < 0) {
        Log::Error(Str("There is no physics layer named ", layerName, "!"));
        return;
    }
    for (Transform* part : DescendantsInOrder(racer))
        part->gameObject()->layer = layer;
}

void RaceManager::CreateGhostVehicle(GameObject* racer) {
    if (!racer) return;
    if (GameObject* old = activeGhostCar.Get()) Destroy(old);
    // The ghost only shows a lap: what its copy draws as it wakes is no draw of the race's, it
    // drives nothing and it has no body (`RaceParts::StartGhost`).
    GameObject* ghost = nullptr;
    Random::Aside([&] {
        ghost = Instantiate(racer, Vec3::zero, Quat::identity);
        if (ghost) DisableRacerInput(ghost);
    });
    if (!ghost) return;
    ghost->name = "Ghost";
    ghost->tag = "Untagged";
    activeGhostCar = ghost;
    ChangeLayer(ghost->transform(), "IgnoreCollision");
    ChangeMaterial(ghost->transform());
    if (parts) parts->StartGhost(*ghost);
}

void RaceManager::DisableRacerInput(GameObject* racer) {
    if (!racer) return;
    if (parts) parts->StopRiders(*racer);
    // A knocked-out racer stays out: it never counts as having finished.
    if (auto* stats = racer->GetComponent<Statistics>(); stats && !stats->knockedOut)
        stats->finishedRace = true;
    if (auto* car = racer->GetComponent<CarPhysicsController>()) car->canControl = false;
}

void RaceManager::CalculateRaceRewards(int pos) {
    if (pos < 1 || static_cast<int>(raceRewards.size()) < pos) return;
    const RaceRewards& reward = raceRewards[pos - 1];
    auto paid = [](const std::string& currency, const std::string& vehicle,
                   const std::string& track, int place = 0) {
        RaceObserver::TellAll(
            [&](RaceObserver& o) { o.OnRewardPaid(currency, vehicle, track, place); });
    };
    if (reward.currency > 0) {
        data::PlayerData::AddCurrency(reward.currency);
        paid(FormatN0(reward.currency), "", "", pos);
        Log::Info(Str("Reward Currency : ", reward.currency));
    }
    if (!reward.vehicleUnlock.empty() && !Prefs::HasKey(reward.vehicleUnlock)) {
        Prefs::SetInt(reward.vehicleUnlock, 1);
        paid("", reward.vehicleUnlock, "");
        Log::Info(Str("Reward Vehicle : ", reward.vehicleUnlock));
    }
    if (!reward.trackUnlock.empty() && !Prefs::HasKey(reward.trackUnlock)) {
        Prefs::SetInt(reward.trackUnlock, 1);
        paid("", "", reward.trackUnlock);
        Log::Info(Str("Reward Track : ", reward.trackUnlock));
    }
}

std::string RaceManager::FormatTime(float time) {
    // Fields truncate toward zero; a time below zero is one minus sign in front of its size,
    // never a sign per field. Huge or broken values are pinned so that the text stays readable.
    if (!std::isfinite(time)) time = 0.0f;
    time = std::clamp(time, -1.0e9f, 1.0e9f);
    if (time < 0.0f) {
        const std::string size = FormatTime(-time);
        return size == "00:00:00" ? size : "-" + size;
    }
    const long long minutes = static_cast<long long>(std::floor(time / 60.0f));
    const long long seconds = static_cast<long long>(std::trunc(time)) % 60;
    const long long hundredths = static_cast<long long>(std::trunc(time * 100.0f)) % 100;
    // Every racer's clocks are written out each frame: digits straight into one buffer.
    // A field is never given the buffer's last few characters, which the separators may need.
    char text[64];
    char* at = text;
    auto field = [&](long long v) {
        if (v < 0) *at++ = '-', v = -v;
        if (v < 10) *at++ = '0';
        at = std::to_chars(at, text + sizeof text - 8, v).ptr;
    };
    field(minutes);
    *at++ = ':';
    field(seconds);
    *at++ = ':';
    field(hundredths);
    return std::string(text, at);
}

// Searches the scene on every call and caches nothing, so newly spawned racers appear without
// being registered.
std::vector<Statistics*> RaceManager::Racers() {
    return FindObjectsOfType<Statistics>();
}

}  // namespace race
