// Knockout, elimination and respawn rules of the race controller.
#include <algorithm>

#include "engine/physics/rigidbody.h"
#include "race/progress_tracker.h"
#include "race/race_manager.h"
#include "race/race_mode.h"
#include "race/race_observer.h"
#include "race/race_recorder.h"
#include "race/rank_manager.h"
#include "race/statistics.h"

namespace race {

using namespace engine;

namespace {

uint64_t Key(ObjectId id) {
    return (static_cast<uint64_t>(id.generation) << 32) | id.index;
}

}  // namespace

RaceManager::KnockoutTexts RaceManager::KnockoutTextsFor(RaceType type) {
    return RaceModes::Of(type).Knockout();
}

void RaceManager::Update() {
    if (RaceModes::Of(_raceType).EliminatesOnTimer()) CalculateEliminationTime();
}

void RaceManager::KnockoutRacer(Statistics* racer) {
    if (!racer) return;
    racer->knockedOut = true;
    // The standings hand out places only every half second, so the racer's own place may still
    // be the one before a late overtake. Going out, it takes the last place of those still in;
    // the places below belong to the racers that went out before it.
    if (RankManager* ranks = RankManager::instance.Get()) {
        auto* tracker = racer->GetComponent<ProgressTracker>();
        const auto& in = ranks->racerStats;
        if (tracker && std::find(in.begin(), in.end(), tracker) != in.end())
            racer->rank = std::max(1, ranks->currentRacers);
    }
    const KnockoutTexts texts = KnockoutTextsFor(_raceType);
    if (racer->CompareTag("Player")) {
        SwitchRaceState(RaceState::KnockedOut);
        racer->AIMode();
        // The recording goes on until every racer is in.
        if (RaceRecorder::Find() && autoStartReplay) AutoStartReplay();
        RaceObserver::TellAll(
            [&](RaceObserver& o) { o.OnPlayerKnockedOut(*this, texts.title, texts.reason); });
        Log::Info(Str(texts.title, " : ", texts.reason));
    }
    if (showRaceInfoMessages) {
        const std::string message = racer->racerDetails.racerName + texts.suffix;
        RaceObserver::TellAll(
            [&](RaceObserver& o) { o.OnRaceInfo(message, 2.0f, Color(1, 1, 1, 1)); });
        Log::Info(message);
    }
    ChangeLayer(racer->transform(), "IgnoreCollision");
    if (RankManager* ranks = RankManager::instance.Get()) ranks->RefreshRacerCount();
}

Statistics* RaceManager::GetLastPlace() {
    RankManager* ranks = RankManager::instance.Get();
    if (!ranks || ranks->currentRacers <= 0) return nullptr;
    // The standings may still hold entries of racers that went out; the last place is the last
    // of those still in, in standings order. A racer that has finished its race is through and
    // cannot be the last place (null when every racer still in has finished).
    std::vector<Statistics*> stillIn;
    Statistics* last = nullptr;
    for (const Ranker& entry : ranks->racerRanks) {
        GameObject* racer = entry.racer.Get();
        Statistics* stats = racer ? racer->GetComponent<Statistics>() : nullptr;
        if (!stats || stats->knockedOut) continue;
        if (std::find(stillIn.begin(), stillIn.end(), stats) != stillIn.end()) continue;
        stillIn.push_back(stats);
        if (!stats->finishedRace) last = stats;
        if (static_cast<int>(stillIn.size()) == ranks->currentRacers) break;
    }
    return last;
}

void RaceManager::CalculateEliminationTime() {
    if (!raceStarted || _raceState == RaceState::Complete) return;
    eliminationCounter -= Time::deltaTime;
    if (eliminationCounter > 0.0f) return;
    eliminationCounter = eliminationTime;
    RankManager* ranks = RankManager::instance.Get();
    if (ranks && ranks->currentRacers >= 2) KnockoutRacer(GetLastPlace());
    AllOpponentsEliminated();
}

void RaceManager::AllOpponentsEliminated() {
    // Kept as the race has always run it: after an erase the index still moves on, so the racer
    // that slid into the gap waits for the next pass (one elimination a pass needs no more).
    for (size_t i = 0; i < eliminationList.size(); ++i) {
        Statistics* racer = eliminationList[i].Get();
        if (!racer || racer->knockedOut)
            eliminationList.erase(eliminationList.begin() + static_cast<std::ptrdiff_t>(i));
        if (eliminationList.size() == 1) {
            Statistics* last = eliminationList.front().Get();
            if (last && last->CompareTag("Player")) last->FinishRace();
        }
    }
}

void RaceManager::RespawnRacer(Transform* racer, Transform* node, float ignoreCollisionTime) {
    if (!raceStarted || !racer || !node) return;
    // A replay places every racer itself; a respawn would fight it (and count in the results).
    const RaceRecorder* recorder = RaceRecorder::Find();
    if (recorder && recorder->IsPlayingBack()) return;
    ++respawnCount;
    if (auto* stats = racer->GetComponent<Statistics>()) ++stats->respawns;
    StartCoroutine(Respawn(racer, node, ignoreCollisionTime));
}

Routine RaceManager::Respawn(Ref<Transform> racer, Ref<Transform> node, float ignoreCollisionTime) {
    Transform* t = racer.Get();
    Transform* at = node.Get();
    if (!t || !at) co_return;
    if (auto* body = t->GetComponent<Rigidbody>()) {
        body->SetVelocity(Vec3::zero);
        body->SetAngularVelocity(Vec3::zero);
    }
    t->SetPositionAndRotation(at->position() + Vec3::up * 0.1f, at->rotation());
    ChangeLayer(t, "IgnoreCollision");
    const uint64_t key = Key(t->gameObject()->id());
    ++respawning_[key];

    co_await Wait(ignoreCollisionTime);

    const int left = --respawning_[key];
    if (left <= 0) respawning_.erase(key);
    t = racer.Get();
    if (!t || left > 0) co_return;
    // A knocked-out racer stays out of the others' way after its respawn too.
    const Statistics* stats = t->GetComponent<Statistics>();
    if (stats && stats->knockedOut) co_return;
    ChangeLayer(t, "Default");
}

}  // namespace race
