#pragma once

#include "engine/core/core.h"

namespace ads {

/// Put on an interface panel: while the panel is open the ad manager shows an interstitial and
/// the rectangle banner; closing the panel takes the rectangle down. Without an ad manager it
/// does nothing.
class ShowAds final : public engine::Component {
    ENGINE_COMPONENT(ShowAds)
  public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace ads
