#pragma once

#include <optional>

namespace engine {

/// Who opens a full-screen ad: the game by itself at one of its moments (an interstitial
/// between screens, a video on the back control), or the player with a control that asks for
/// a video ("watch").
enum class AdOpener { Game, Player };

/// The network's frequency cap on the full-screen ads a game opens by itself: none before the
/// player's first round of play since the game started, then at most one per interval of real
/// time. Ads the player asks for are outside it, and do not count towards it.
class AdFrequencyCap {
  public:
    struct Rules {
        /// Seconds of real time between two full-screen ads the game opens; 0 for no wait.
        double intervalSeconds = 120.0;
        /// None until the game reports the first round of play.
        bool afterFirstPlay = true;
    };
    /// No cap: every ad asked for may open.
    static Rules Off() { return Rules{0.0, false}; }

    Rules rules = Off();

    /// The player has begun a round of play.
    void NotePlay() { played_ = true; }
    bool played() const { return played_; }
    /// True when an ad opened by `opener` may go on screen at time `now` (seconds).
    bool Allows(AdOpener opener, double now) const;
    /// An ad opened by `opener` went on screen at `now`.
    void NoteShown(AdOpener opener, double now);
    /// Seconds until the game may open its next ad (0 when it may now; negative when it waits
    /// for the first round of play).
    double SecondsToWait(double now) const;

  private:
    bool played_ = false;
    std::optional<double> lastShown_;
};

}  // namespace engine
