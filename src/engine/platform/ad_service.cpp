/*
 * Maps banner formats to point sizes and ad formats to fixed test ad unit ids; the "test/" prefix
 * shared by those ids is what IsTestAdUnit looks for.
 */
#include "engine/platform/ad_service.h"

namespace engine {

AdSizePoints PointsOf(AdSize size) {
    return size == AdSize::MediumRectangle ? AdSizePoints{300, 250} : AdSizePoints{320, 50};
}

const std::string& AdService::TestAdUnitId(AdFormat format) {
    static const std::string banner = "test/banner";
    static const std::string rectangle = "test/medium-rectangle";
    static const std::string interstitial = "test/interstitial";
    static const std::string rewarded = "test/rewarded";
    switch (format) {
        case AdFormat::Banner:
            return banner;
        case AdFormat::MediumRectangle:
            return rectangle;
        case AdFormat::Interstitial:
            return interstitial;
        case AdFormat::Rewarded:
            break;
    }
    return rewarded;
}

bool AdService::IsTestAdUnit(const std::string& adUnitId) {
    // Searching backwards from position 0 can match only at the start, so "test/banner" passes and
    // "my/test/banner" does not.
    return adUnitId.rfind("test/", 0) == 0;
}

}  // namespace engine
