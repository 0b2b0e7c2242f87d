#include "app/ad_service_choice.h"

#include <memory>

#include "content/ads/house_ad_cards.h"
#include "engine/core/engine.h"
#include "engine/ads/house_ad_service.h"
#include "engine/platform/scripted_ad_service.h"

namespace app {

void AddAdService(engine::Engine& engine, const std::string& choice, bool headless, unsigned seed) {
    if (choice == "off") return;
    if (headless) {
        auto scripted = std::make_unique<engine::ScriptedAdService>();
        scripted->answer = engine::ScriptedAdService::Answer::Load;
        scripted->closeShownAds = true;
        scripted->frequencyCap.rules = engine::AdFrequencyCap::Rules{};
        engine.AddSystem(std::move(scripted));
        return;
    }
    engine::HouseAdService::Options options;
    options.seed = seed;
    engine.AddSystem(std::make_unique<engine::HouseAdService>(options, content::HouseAdCards()));
}

}  // namespace app
