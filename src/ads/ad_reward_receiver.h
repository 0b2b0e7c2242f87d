#pragma once

namespace ads {

/// What the ad manager pays a finished rewarded video to: the garage menu's controller
/// implements it (beside being a component), and the manager finds it in the "CarMenu" scene.
class AdRewardReceiver {
  public:
    virtual ~AdRewardReceiver() = default;
    /// Pays the pending video reward (currency, the menu's texts).
    virtual void Complete() = 0;
};

}  // namespace ads
