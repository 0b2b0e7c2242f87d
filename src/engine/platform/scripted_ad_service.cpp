/*
 * Settles ad loads from the `answer` setting or, under Wait, when a test calls in, with the ads()
 * list as shared state.
 */
#include "engine/platform/scripted_ad_service.h"

#include "engine/core/time.h"

namespace engine {

void ScriptedAdService::LoadRequested(LocalAd& ad) {
    if (answer == Answer::Wait) return;
    ad.loadDue = 0.0f;
    ad.willFill = answer == Answer::Load;
    ad.failMessage = failMessage;
}

void ScriptedAdService::AfterEvents() {
    // Closed one frame after it opened, so the game has seen it open.
    if (LocalAd* ad = onScreen(); closeShownAds && ad && ad->shownAt < Time::unscaledTime)
        CloseOnScreen(false);
}

// Searches from the back of the list, so the last added match wins.
LocalAd* ScriptedAdService::NewestPending(AdFormat format) const {
    for (auto it = ads().rbegin(); it != ads().rend(); ++it)
        if ((*it)->format == format && !(*it)->serviceAd && (*it)->state == LocalAd::State::Loading)
            return it->get();
    return nullptr;
}

bool ScriptedAdService::LoadNewest(AdFormat format) {
    LocalAd* ad = NewestPending(format);
    if (ad) AnswerLoad(*ad, true);
    return ad != nullptr;
}

bool ScriptedAdService::FailNewest(AdFormat format, const std::string& message) {
    LocalAd* ad = NewestPending(format);
    if (ad) AnswerLoad(*ad, false, message);
    return ad != nullptr;
}

void ScriptedAdService::LoadAllPending() {
    // Indexes and reads the size afresh each turn, so an ad added while an answer runs would not
    // break the loop.
    for (size_t i = 0; i < ads().size(); ++i)
        if (ads()[i]->state == LocalAd::State::Loading) AnswerLoad(*ads()[i], true);
}

}  // namespace engine
