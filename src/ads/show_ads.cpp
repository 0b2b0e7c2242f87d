/*
 * Looks up the one manager at each call and keeps no pointer to it between the panel's opening and
 * closing.
 */
#include "ads/show_ads.h"

#include "ads/all_ads_settings.h"

namespace ads {

void ShowAds::OnEnable() {
    if (AllAdsSettings* manager = AllAdsSettings::Instance.Get()) {
        manager->ShowInterstitial();
        manager->ShowRectBanner();
    }
}

void ShowAds::OnDisable() {
    if (AllAdsSettings* manager = AllAdsSettings::Instance.Get()) manager->HideRectBanner();
}

}  // namespace ads
