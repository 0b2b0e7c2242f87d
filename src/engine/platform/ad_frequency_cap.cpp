#include "engine/platform/ad_frequency_cap.h"

#include <algorithm>

namespace engine {

double AdFrequencyCap::SecondsToWait(double now) const {
    if (rules.afterFirstPlay && !played_) return -1.0;
    if (!lastShown_) return 0.0;
    return std::max(0.0, *lastShown_ + rules.intervalSeconds - now);
}

bool AdFrequencyCap::Allows(AdOpener opener, double now) const {
    return opener == AdOpener::Player || SecondsToWait(now) == 0.0;
}

void AdFrequencyCap::NoteShown(AdOpener opener, double now) {
    if (opener == AdOpener::Game) lastShown_ = now;
}

}  // namespace engine
