// What the race and its replay tell the race interface.
#include "ui/race_ui.h"

namespace hud {

using namespace engine;

void RaceUI::OnRaceStateChanged(race::RaceManager&) {
    UpdateUIPanels();
}

void RaceUI::OnCountdownText(const std::string& text) {
    SetCountDownText(text);
}

void RaceUI::OnRacersSpawned(race::RaceManager&) {
    RefreshInRaceStandings();
}

void RaceUI::OnRaceInfo(const std::string& text, float seconds, const Color& color) {
    ShowRaceInfo(text, seconds, color);
}

void RaceUI::OnDriftInfo(Component& owner, const std::string& text, const Color& color) {
    owner.StartCoroutine(ShowDriftRaceInfo(text, color));
}

void RaceUI::OnPlayerFinished(race::RaceManager&, const std::string& finishedText) {
    DisableRacePanelChildren();
    SetFinishedText(finishedText);
}

void RaceUI::OnRewardPaid(const std::string& currency, const std::string& vehicleUnlock,
                          const std::string& trackUnlock, int place) {
    SetRewardText(currency, vehicleUnlock, trackUnlock, place);
}

void RaceUI::OnPlayerKnockedOut(race::RaceManager&, const std::string& title,
                                const std::string& reason) {
    SetFailRace(title, reason);
}

void RaceUI::OnReplayCut(float fadeSpeed) {
    StartCoroutine(ScreenFadeOut(fadeSpeed));
}

}  // namespace hud
