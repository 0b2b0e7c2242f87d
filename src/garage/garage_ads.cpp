#include "garage/garage_ads.h"

#include "ads/all_ads_settings.h"

namespace garage::ads {

namespace {

::ads::AllAdsSettings* Manager() {
    return ::ads::AllAdsSettings::Instance.Get();
}

::ads::MenuPage PageOf(State s) {
    switch (s) {
        case State::Main:
            return ::ads::MenuPage::Main;
        case State::VehicleSelect:
            return ::ads::MenuPage::VehicleSelect;
        case State::TrackSelect:
            return ::ads::MenuPage::TrackSelect;
        case State::Customize:
            return ::ads::MenuPage::Customize;
        case State::Settings:
            return ::ads::MenuPage::Settings;
        case State::Loading:
            return ::ads::MenuPage::Loading;
    }
    // Reached only by a value outside the listed states; it counts as the main page.
    return ::ads::MenuPage::Main;
}

}  // namespace

void MenuStarted() {
    if (auto* m = Manager()) m->MenuStarted();
}
void RaceLoading() {
    if (auto* m = Manager()) m->RaceLoading();
}
void QuitPanelOpened() {
    if (auto* m = Manager()) m->QuitPanelOpened();
}
void MenuBack() {
    if (auto* m = Manager()) m->MenuBack();
}
void MenuRefreshed(State page) {
    if (auto* m = Manager()) m->MenuRefreshed(PageOf(page));
}
bool WatchVideo(int& rewardType) {
    auto* m = Manager();
    return m && m->WatchVideo(rewardType);
}
void HideBanner() {
    if (auto* m = Manager()) m->HideBanner();
}
void DailyRewardClosed() {
    if (auto* m = Manager()) m->DailyRewardClosed();
}

}  // namespace garage::ads
