/*
 * Registers small scenes that each build an ad manager, loads one by name and hands back the
 * manager that holds `Instance`. The other helpers answer a pending load or watch the screen,
 * stepping the game so that queued ad events reach the manager before a test looks at it.
 */
#include "ads/ads_fixture.h"

#include <gtest/gtest.h>

#include "content/ads/ad_manager_builder.h"

namespace testing_support {

using namespace engine;

AdsFixture::AdsFixture() {
    service = game.engine().AddSystem(std::make_unique<ScriptedAdService>());
    auto withManager = [](Scene&) { content::BuildAdManager(); };
    SceneManager::Register("CarMenu", [](Scene&) {
        content::BuildAdManager();
        GameObject::Create("MenuManager")->AddComponent<RewardCounter>();
    });
    SceneManager::Register("MainMenu", withManager);
    SceneManager::Register("AdsPlain", withManager);
    SceneManager::Register(IndexTwoScene(), withManager);
}

std::string AdsFixture::IndexTwoScene() {
    // Index 2 needs at least three registered names. The constructor asks after registering three
    // scenes of its own, so the fallback name matters only to a caller without a fixture.
    const auto names = SceneManager::SceneNames();
    return names.size() > 2 ? names[2] : "AdsIndexTwo";
}

ads::AllAdsSettings* AdsFixture::Start(const std::string& scene,
                                       const std::function<void(ads::AllAdsSettings&)>& before) {
    game.LoadScene(scene);
    // Skips the manager already holding `Instance`, so on a second load the callback reaches just
    // the newcomer, before the step that starts it.
    if (before)
        for (auto* m : FindObjectsOfType<ads::AllAdsSettings>())
            if (m != ads::AllAdsSettings::Instance.Get()) before(*m);
    game.Step();
    return ads::AllAdsSettings::Instance.Get();
}

void AdsFixture::Load(AdFormat format) {
    EXPECT_TRUE(service->LoadNewest(format)) << "no pending load of that format";
    game.Step();
}

bool AdsFixture::OpensWithin(AdFormat format, int frames) {
    // Looks before stepping, so an ad already open costs no frame; the check after the loop covers
    // the last step.
    for (int i = 0; i < frames; ++i) {
        if (service->onScreen() && service->onScreen()->format == format) return true;
        game.Step();
    }
    return service->onScreen() && service->onScreen()->format == format;
}

RewardCounter* AdsFixture::counter() const {
    return FindObjectOfType<RewardCounter>();
}

}  // namespace testing_support
