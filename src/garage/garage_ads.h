#pragma once

#include "garage/menu_types.h"

namespace garage {

/// The garage's moments that ask the ad manager (`AllAdsSettings::Instance`) for ads. Each is
/// skipped without a word when no ad manager exists; which ads a moment asks for, and whether
/// one shows, is the ad manager's business.
namespace ads {
/// The garage has started (its last start step).
void MenuStarted();
/// A race's settings are stored and its scene is loading.
void RaceLoading();
/// The quit panel has just opened.
void QuitPanelOpened();
/// The back control changed the page and refreshed the menu.
void MenuBack();
/// The menu was refreshed on `page`.
void MenuRefreshed(State page);
/// The watch-video control: true (and `rewardType` set) when a video is on its way.
bool WatchVideo(int& rewardType);
void HideBanner();
void DailyRewardClosed();
}  // namespace ads

}  // namespace garage
