#pragma once

#include <string>

#include "ads/ad_reward_receiver.h"
#include "ads/all_ads_settings.h"
#include "engine/core/core.h"
#include "engine/platform/scripted_ad_service.h"
#include "harness/game_harness.h"

namespace testing_support {

/// Stands in for the garage menu's controller: counts the rewards paid to it.
class RewardCounter final : public engine::Component, public ads::AdRewardReceiver {
    ENGINE_COMPONENT(RewardCounter)
  public:
    int completes = 0;
    void Complete() override { ++completes; }
};

/// A headless game with the scripted ad service and light scenes that hold the game's ad
/// manager: "CarMenu" (with a `RewardCounter`), "MainMenu", "AdsPlain", and the scene at build
/// index 2 (whatever its name, rebuilt light here). Loads wait for the test unless it sets
/// `service->answer`.
class AdsFixture {
  public:
    AdsFixture();

    GameHarness game;
    engine::ScriptedAdService* service = nullptr;

    /// The name of the scene at build index 2.
    static std::string IndexTwoScene();
    /// Loads a scene and runs its first frame; returns the ad manager that then holds the
    /// place (configure it with `before`, which sees the scene's own manager before it starts).
    ads::AllAdsSettings* Start(const std::string& scene,
                               const std::function<void(ads::AllAdsSettings&)>& before = {});
    /// Loads the newest pending ad of a format and runs the frame that delivers its event.
    void Load(engine::AdFormat format);
    /// Runs frames until the given format is on screen (at most a few frames); true if it is.
    bool OpensWithin(engine::AdFormat format, int frames = 3);
    RewardCounter* counter() const;
};

}  // namespace testing_support
