#include "race/rank_manager.h"

#include <algorithm>

#include "race/drift_score.h"
#include "race/progress_tracker.h"
#include "race/race_manager.h"
#include "race/race_mode.h"
#include "race/statistics.h"

namespace race {

using namespace engine;

int Ranker::Compare(const Ranker& x, const Ranker& y) {
    const RaceManager* race = RaceManager::instance.Get();
    return Compare(
        x, y,
        race && RaceModes::Of(race->_raceType).Standings() == RaceMode::Ordering::BySpeedRecord);
}

int Ranker::Compare(const Ranker& x, const Ranker& y, bool bySpeed) {
    if (!bySpeed && (x.finishOrder > 0 || y.finishOrder > 0)) {
        // Greater means further ahead: the earlier finisher, or the one that has finished at all.
        if (x.finishOrder == y.finishOrder) return 0;
        if (x.finishOrder == 0) return -1;
        if (y.finishOrder == 0) return 1;
        return x.finishOrder < y.finishOrder ? 1 : -1;
    }
    const float a = bySpeed ? x.speedRecord : x.raceCompletion;
    const float b = bySpeed ? y.speedRecord : y.raceCompletion;
    return a < b ? -1 : (a > b ? 1 : 0);
}

void RankManager::Awake() {
    instance = this;
}

void RankManager::Start() {
    InvokeRepeating(
        "SetCarRank", [this] { SetCarRank(); }, 0.1f, 0.5f);
}

void RankManager::Update() {
    const size_t filled = std::min(
        {static_cast<size_t>(std::max(currentRacers, 0)), racerRanks.size(), racerStats.size()});
    if (statisticsOf_.size() < filled) statisticsOf_.resize(filled);
    for (size_t i = 0; i < filled; ++i) {
        ProgressTracker* tracker = racerStats[i].Get();
        if (!tracker) continue;
        Ranker& entry = racerRanks[i];
        Statistics* stats = statisticsOf_[i].Of(tracker->gameObject());
        entry.racer = tracker->gameObject();
        entry.raceCompletion =
            tracker->raceCompletion - static_cast<float>(stats ? stats->rank : 0) / 10000.0f;
        entry.speedRecord = stats ? stats->speedRecord : 0.0f;
        entry.finishOrder = stats ? stats->finishOrder : 0;
    }
    // Entries past the racers still in are not refilled: they keep the last values of the
    // racers that went out and take part in the sort, as the results tables expect. Ties keep
    // the order they came in, so the list does not flicker.
    const RaceManager* race = RaceManager::instance.Get();
    const bool bySpeed =
        race && RaceModes::Of(race->_raceType).Standings() == RaceMode::Ordering::BySpeedRecord;
    std::stable_sort(
        racerRanks.begin(), racerRanks.end(),
        [bySpeed](const Ranker& a, const Ranker& b) { return Ranker::Compare(b, a, bySpeed) < 0; });
}

void RankManager::RefreshRacerCount() {
    std::vector<Statistics*> racers = RaceManager::Racers();
    totalRacers = static_cast<int>(racers.size());
    std::erase_if(racerStats, [](const Ref<ProgressTracker>& t) { return !t; });
    for (Statistics* racer : racers) {
        ProgressTracker* tracker = racer->GetComponent<ProgressTracker>();
        if (!tracker) continue;
        auto found = std::find(racerStats.begin(), racerStats.end(), tracker);
        if (racer->knockedOut) {
            if (found != racerStats.end()) racerStats.erase(found);
        } else if (found == racerStats.end()) {
            racerStats.emplace_back(tracker);
        }
    }
    if (racerRanks.size() > static_cast<size_t>(totalRacers)) racerRanks.resize(totalRacers);
    currentRacers = static_cast<int>(racerStats.size());
}

void RankManager::SetCarRank() {
    const RaceManager* race = RaceManager::instance.Get();
    const bool drift =
        race && RaceModes::Of(race->_raceType).Standings() == RaceMode::Ordering::ByDriftMedal;
    // Entries past the racers still in keep the last values of racers that went out, or stale
    // copies of racers still in: places go to the racers still in, each once, in sorted order.
    std::vector<const Statistics*> placed;
    for (size_t i = 0; i < racerRanks.size(); ++i) {
        if (static_cast<int>(placed.size()) >= currentRacers) break;
        GameObject* racer = racerRanks[i].racer.Get();
        Statistics* stats = racer ? racer->GetComponent<Statistics>() : nullptr;
        if (!stats || stats->knockedOut) continue;
        if (std::find(placed.begin(), placed.end(), stats) != placed.end()) continue;
        placed.push_back(stats);
        if (drift) {
            // Drift points come from the racer's drift scorer; a racer without one has none.
            const auto* scorer = racer->GetComponent<DriftScore>();
            const float points = scorer ? scorer->TotalDriftPoints() : 0.0f;
            stats->rank = DriftMedalRank(points, *race);
        } else {
            stats->rank = static_cast<int>(placed.size());
        }
    }
}

int RankManager::DriftMedalRank(float points, const RaceManager& race) {
    if (points >= race.goldDriftPoints) return 1;
    if (points >= race.silverDriftPoints) return 2;
    if (points >= race.bronzeDriftPoints) return 3;
    return 4;
}

void RankManager::ButtonPressedTut() {
    Time::timeScale = 1.0f;
    for (const auto& object : tutorialObjects)
        if (GameObject* go = object.Get()) go->SetActive(false);
}

}  // namespace race
