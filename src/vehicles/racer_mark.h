#pragma once

namespace vehicles {

/// Marks the root of a racer (the race's record of it), which is what a slipstream forms behind.
class RacerMark {
  public:
    virtual ~RacerMark() = default;
};

}  // namespace vehicles
