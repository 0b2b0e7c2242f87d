#pragma once

namespace race {

/// A racer's drift score, as the standings of a drift race read it (the scoring itself is the
/// racer's controls' business).
class DriftScore {
  public:
    virtual ~DriftScore() = default;
    /// Points scored in this race.
    virtual float TotalDriftPoints() const = 0;
};

}  // namespace race
