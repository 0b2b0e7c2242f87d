/*
 * Creates one game object with the ad settings component, fills in its unit ids, banner positions
 * and service id, and returns it; BuildStage in the garage scene calls it while building and does
 * not keep the pointer.
 */
#include "content/ads/ad_manager_builder.h"

#include "ads/all_ads_settings.h"

namespace content {

engine::GameObject* BuildAdManager() {
    engine::GameObject* go = engine::GameObject::Create("AdsManager");
    auto* ads = go->AddComponent<ads::AllAdsSettings>();
    ads->BannerAdUnitId = "leanline/banner-main";
    ads->BannerAdUnitIdGP = "leanline/banner-second";
    ads->RectBannerAdUnitId = "leanline/rectangle";
    ads->interstitialAdUnitId = "leanline/interstitial";
    ads->interstitialAdSplashUnitId = "leanline/interstitial-splash";
    ads->rewardedAdUnitId = "leanline/rewarded";
    ads->bannerAdPosition = engine::AdPosition::Bottom;
    ads->bannerAdPositionGP = engine::AdPosition::Top;
    ads->RectBannerAdPosition = engine::AdPosition::TopRight;
    ads->SERVICE_ID = "leanline-house";
    return go;
}

}  // namespace content
