#include "garage/garage_ads.h"

#include "ads/all_ads_settings.h"

namespace garage::ads {

namespace {
::ads::AllAdsSettings* Manager() {
    return ::ads::AllAdsSettings::Instance.Get();
}
}  // namespace

void ShowInterstitial() {
    if (auto* m = Manager()) m->ShowInterstitial();
}
void ShowBanner() {
    if (auto* m = Manager()) m->ShowBanner();
}
void HideBanner() {
    if (auto* m = Manager()) m->HideBanner();
}
void ShowRewardedAd() {
    if (auto* m = Manager()) m->ShowRewardedAd();
}
void ShowServiceAd() {
    if (auto* m = Manager()) m->ShowServiceAd();
}
bool IsRewardedAdLoaded() {
    auto* m = Manager();
    return m && m->isRewardedAdLoaded();
}

}  // namespace garage::ads
