#pragma once

namespace garage {

/// The garage's calls to the ad manager (`AllAdsSettings::Instance`). Each is skipped without
/// a word when no ad manager exists; whether an ad shows is the ad manager's business.
namespace ads {
void ShowInterstitial();
void ShowBanner();
void HideBanner();
void ShowRewardedAd();
/// The second ad service's ad (quit panel).
void ShowServiceAd();
/// False without an ad manager.
bool IsRewardedAdLoaded();
}  // namespace ads

}  // namespace garage
