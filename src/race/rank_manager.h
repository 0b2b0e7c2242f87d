#pragma once

#include <vector>

#include "engine/core/core.h"

namespace race {

class ProgressTracker;
class RaceManager;
class Statistics;

/// One entry of the running order.
struct Ranker {
    engine::Ref<engine::GameObject> racer;
    /// The racer's completion minus its current rank / 10000, so that equal completions keep
    /// the better-ranked racer ahead.
    float raceCompletion = 0.0f;
    /// The racer's speed-trap sum.
    float speedRecord = 0.0f;
    /// The racer's place in the order of finishing, 1-based; 0 while it is still racing.
    int finishOrder = 0;

    /// Three-way comparison: by speed sums in speed-trap races; otherwise a finished racer is
    /// ahead of every racer still racing, finishers by the order they crossed the line, the
    /// others by completion.
    static int Compare(const Ranker& x, const Ranker& y);
    /// The same with the race's kind given: `bySpeed` in speed-trap races.
    static int Compare(const Ranker& x, const Ranker& y, bool bySpeed);
};

/// The running order of the race: sorted every frame, written to each racer's rank twice a
/// second (medal ranks from drift points in drift races).
class RankManager : public engine::Component {
    ENGINE_COMPONENT(RankManager)
  public:
    /// Tutorial overlay objects.
    std::vector<engine::Ref<engine::GameObject>> tutorialObjects;
    static inline engine::Ref<RankManager> instance;
    /// The order, index 0 the leader. Starts with 100 empty entries.
    std::vector<Ranker> racerRanks = std::vector<Ranker>(100);
    /// Trackers of the racers still in the race.
    std::vector<engine::Ref<ProgressTracker>> racerStats;
    /// Racers in the scene, knocked-out ones included.
    int totalRacers = 0;
    /// Racers still in the race.
    int currentRacers = 0;

    void Awake() override;
    void Start() override;
    void Update() override;

    /// Re-reads the racers of the scene after spawning or a knockout.
    void RefreshRacerCount();
    /// Writes each racer's position into its rank.
    void SetCarRank();
    /// Hides the tutorial overlay and resumes time.
    void ButtonPressedTut();

    /// The drift medal rank (1 gold .. 4 none) of `points` by the race's thresholds.
    static int DriftMedalRank(float points, const RaceManager& race);

  private:
    /// The statistics beside each of `racerStats`, looked up again when components change.
    std::vector<engine::CachedComponent<Statistics>> statisticsOf_;
};

}  // namespace race
