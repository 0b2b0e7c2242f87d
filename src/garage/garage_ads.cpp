#include "garage/garage_ads.h"

// The ad manager publishes itself through AllAdsSettings::Instance; until it is part of the
// build these calls have nobody to ask and do nothing.
namespace garage::ads {

void ShowInterstitial() {}
void ShowBanner() {}
void HideBanner() {}
void ShowRewardedAd() {}
void ShowServiceAd() {}
bool IsRewardedAdLoaded() {
    return false;
}

}  // namespace garage::ads
