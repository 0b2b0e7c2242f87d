// Screen fades and the operations the race screens' controls are bound to.
#include "ads/all_ads_settings.h"
#include "data/player_data.h"
#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "engine/platform/window.h"
#include "engine/ui/image.h"
#include "race/race_manager.h"
#include "ui/race_ui.h"

namespace hud {

using namespace engine;
using race::RaceManager;

Routine RaceUI::ScreenFadeOut(float speed) {
    Ref<engine::ui::Image> fade = screenFade;
    engine::ui::Image* image = fade.Get();
    // A visible image means the screen is already dark or another fade is running.
    if (!image || image->color.a > 0.0f) co_return;
    Color c = image->color;
    c.a = 1.0f;
    image->color = c;
    while (c.a > 0.0f) {
        c.a -= Time::deltaTime * speed;
        if (engine::ui::Image* img = fade.Get()) img->color = c;
        co_await NextFrame();
    }
}

Routine RaceUI::ScreenFadeIn(float speed, std::string scene) {
    Ref<engine::ui::Image> fade = screenFade;
    Color c = fade ? fade->color : Color(0.0f, 0.0f, 0.0f, 0.0f);
    c.a = 0.0f;
    for (;;) {
        c.a += Time::deltaTime * speed;
        if (engine::ui::Image* img = fade.Get()) img->color = c;
        if (c.a >= 1.0f) {
            SceneManager::LoadScene(scene);
            co_return;
        }
        co_await NextFrame();
    }
}

void RaceUI::PauseResume() {
    if (RaceManager* race = RaceManager::instance.Get()) race->PauseRace();
}

void RaceUI::StartCountDown(float time) {
    RaceManager* race = RaceManager::instance.Get();
    if (!race) return;
    // Only from the grid: a second press must not start a second countdown.
    if (race->_raceState != RaceManager::RaceState::StartingGrid) return;
    race->StartCoroutine(race->Countdown(time));
}

namespace {

/// Resumes a paused race, so that the fades (which run on game time) can progress.
void ResumeIfPaused() {
    RaceManager* race = RaceManager::instance.Get();
    if (race && race->_raceState == RaceManager::RaceState::Paused) race->PauseRace();
}

}  // namespace

void RaceUI::Restart() {
    ResumeIfPaused();
    const std::string scene = SceneManager::ActiveSceneName();
    if (fadeOnExit && screenFade)
        StartCoroutine(ScreenFadeIn(2.0f * fadeSpeed, scene));
    else
        SceneManager::LoadScene(scene);
}

void RaceUI::RETRY() {
    SceneManager::LoadScene(SceneManager::ActiveSceneName());
}

void RaceUI::GOTOHOME() {
    SceneManager::LoadScene("CarMenu");
}

void RaceUI::Exit() {
    ResumeIfPaused();
    if (fadeOnExit && screenFade) {
        StartCoroutine(ScreenFadeIn(2.0f * fadeSpeed, menuScene));
        return;
    }
    if (auto* ads = ads::AllAdsSettings::Instance.Get()) ads->ShowRewardedAd();
    SceneManager::LoadScene(menuScene);
}

void RaceUI::Rate() {
    const std::string url = storeAddress + applicationIdentifier;
    if (Engine::Exists() && Engine::Get().GetSystem<Window>()) {
        if (!Window::OpenURL(url)) Log::Warning(Str("Could not open the store page : ", url));
    } else {
        Log::Info(Str("Store page : ", url));
    }
    Prefs::SetInt(data::kIsRate, 1);
    data::PlayerData::AddCurrency(Random::Range(500, 2000));
}

}  // namespace hud
