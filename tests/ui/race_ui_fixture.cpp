#include "content/race_assembly.h"
#include "ui/race_ui_fixture.h"

#include "content/race_hud_builder.h"
#include "engine/ui/text.h"
#include "vehicles/car_controller.h"

namespace testing_support {

using namespace engine;
using race::RaceManager;

RaceUiFixture::RaceUiFixture(RaceManager::RaceType type, int count, int playerIndex) {
    game.BuildScene("UiTrack", [&] {
        GameObject* manager = GameObject::Create("RaceManager");
        auto* rm = manager->AddComponent<RaceManager>();
        rm->parts = &content::RaceAssembly::Shared();
        rm->_raceType = type;
        race = rm;
        auto* rk = GameObject::Create("RankManager")->AddComponent<race::RankManager>();
        rk->SetEnabled(false);
        ranks = rk;
        for (int i = 0; i < count; ++i) {
            const bool isPlayer = i == playerIndex;
            GameObject* go = GameObject::Create(isPlayer ? "Player" : "Racer" + std::to_string(i));
            if (isPlayer) go->tag = "Player";
            go->transform()->SetPosition(Vector3(3.0f * i, 0.0f, 0.0f));
            auto* stats = go->AddComponent<race::Statistics>();
            stats->racerDetails.racerName = isPlayer ? "You" : "Rider " + std::to_string(i);
            stats->racerDetails.vehicleName = "Bike " + std::to_string(i);
            stats->SetEnabled(false);
            racers.emplace_back(stats);
            if (isPlayer) player = stats;
        }
        ui = content::BuildRaceInterface(rm);
    });
    // Without a track the controller does not publish itself; the test stands in for it.
    RaceManager::instance = race;
    race::RankManager::instance = ranks;
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        order.push_back(i);
    SetOrder(order);
    game.Step();  // scene start: the interface clears and shows the grid
    game.Step();  // first frame finds the player
}

void RaceUiFixture::SetOrder(const std::vector<int>& order) {
    race::RankManager* rk = ranks.Get();
    // Starts from blank entries, so anything a test stored in the standings earlier, such as a
    // speed record, is lost and has to be set after the order.
    rk->racerRanks.assign(order.size(), race::Ranker{});
    for (size_t i = 0; i < order.size(); ++i) {
        rk->racerRanks[i].racer = racers[static_cast<size_t>(order[i])]->gameObject();
        // Keeps the racer's own rank in step with its slot: with order {3, 0, 1, 2} racer 3 takes
        // slot 0 and rank 1, racer 0 slot 1 and rank 2.
        racers[static_cast<size_t>(order[i])]->rank = static_cast<int>(i) + 1;
    }
    rk->totalRacers = static_cast<int>(racers.size());
    rk->currentRacers = static_cast<int>(racers.size());
}

void RaceUiFixture::SetState(RaceManager::RaceState state) {
    race->SwitchRaceState(state);
}

std::string RaceUiFixture::TextOf(const Ref<engine::ui::Text>& text) {
    return text ? text->text : "";
}

bool RaceUiFixture::Shown(const Ref<GameObject>& go) {
    return go && go->activeInHierarchy();
}

}  // namespace testing_support
