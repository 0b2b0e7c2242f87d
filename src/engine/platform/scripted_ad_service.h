#pragma once

#include <string>

#include "engine/platform/local_ad_service.h"

namespace engine {

/// The ad service of tests and headless runs; it draws nothing. Each load is answered as
/// `answer` says at the start of the next frame, or waits for the test to answer it
/// (`AnswerLoad`, `LoadNewest`, `FailNewest`); a shown ad stays up until the test closes,
/// completes or abandons it, or, with `closeShownAds`, closes by itself at the next frame
/// without paying, so that nothing waits on an ad nobody watches.
class ScriptedAdService final : public LocalAdService {
  public:
    enum class Answer { Load, Fail, Wait };
    Answer answer = Answer::Wait;
    bool closeShownAds = false;
    /// The message of the loads `answer` fails.
    std::string failMessage = "No fill";

    /// Answers the newest pending load of a format; false when none waits.
    bool LoadNewest(AdFormat format);
    bool FailNewest(AdFormat format, const std::string& message);
    /// Answers every pending load, the second service's included.
    void LoadAllPending();
    /// The on-screen interstitial (or the second service's ad) closes.
    void Close() { CloseOnScreen(false); }
    /// The on-screen rewarded video plays to the end and closes: it pays.
    void Complete() { CloseOnScreen(true); }
    /// The on-screen rewarded video is closed before its end: it does not pay.
    void Abandon() { CloseOnScreen(false); }

  protected:
    void LoadRequested(LocalAd& ad) override;
    void AfterEvents() override;

  private:
    LocalAd* NewestPending(AdFormat format) const;
};

}  // namespace engine
