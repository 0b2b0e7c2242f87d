// The race interface's tables and end-of-race texts: the starting grid, the live standings,
// the results, the drift results, the fail panel and the rewards.
#include <algorithm>

#include "control/drift_point_controller.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "race/race_manager.h"
#include "race/race_mode.h"
#include "race/rank_manager.h"
#include "race/statistics.h"
#include "engine/core/number_format.h"
#include "ui/race_ui.h"
#include "vehicles/speed_display.h"

namespace hud {

using namespace engine;
using engine::ui::Image;
using engine::ui::Text;
using race::RaceManager;
using race::RankManager;
using race::Statistics;

namespace {

void SetText(const Ref<Text>& ref, const std::string& value) {
    if (Text* t = ref.Get()) t->text = value;
}

void SetColor(const Ref<Text>& ref, const Color& c) {
    if (Text* t = ref.Get()) t->color = c;
}

/// Calls write(row, stats, ranker) for each row that has a racer in the running order; a
/// ranker without statistics ends the table for this frame. Returns the rows written.
template <class Fn>
size_t FillRows(std::vector<RacerInfoUI>& rows, Fn&& write) {
    // Without a rank manager the result is 0, so a caller that passes it to ShowRowsInUse hides
    // its whole table.
    RankManager* ranks = RankManager::instance.Get();
    if (!ranks) return 0;
    // The smallest of three sizes bounds the loop, so both indexings by `a` stay in range: 6
    // racers, 4 rows and 6 ranks fill 4 rows. A negative total is raised to 0 before the cast,
    // which would otherwise turn it into a huge count.
    const size_t count = std::min({static_cast<size_t>(std::max(ranks->totalRacers, 0)),
                                   rows.size(), ranks->racerRanks.size()});
    for (size_t a = 0; a < count; ++a) {
        const race::Ranker& ranker = ranks->racerRanks[a];
        GameObject* racer = ranker.racer.Get();
        Statistics* stats = racer ? racer->GetComponent<Statistics>() : nullptr;
        // Rows before `a` are already written and stay counted: if the third ranker has no
        // statistics, the result is 2.
        if (!stats) return a;
        write(rows[a], *stats, ranker);
    }
    return count;
}

bool IsSpeedTrap() {
    const RaceManager* race = RaceManager::instance.Get();
    return race && race::RaceModes::Of(race->_raceType).Standings() ==
                       race::RaceMode::Ordering::BySpeedRecord;
}

}  // namespace

std::string RaceUI::RacerListName(const Statistics& racer, float speedRecord) const {
    if (!IsSpeedTrap()) return racer.racerDetails.racerName;
    return racer.racerDetails.racerName + "  " +
           vehicles::SpeedText(vehicles::ToDisplayUnit(speedRecord, *racer.gameObject()));
}

size_t RaceUI::ListNameTail(const Statistics& racer, float speedRecord) const {
    // The speed after the name is what a speed-trap row is about: never cut it.
    const std::string full = RacerListName(racer, speedRecord);
    // "Name  416 km/h" is 14 bytes and the name 4, so the tail is 10, both spaces included. In
    // other modes the two lengths match and the tail is 0, which lets FitText shorten the name
    // from its end.
    return full.size() - std::min(full.size(), racer.racerDetails.racerName.size());
}

void RaceUI::ShowStartingGrid() {
    if (startingGrid.empty()) return;
    const size_t used =
        FillRows(startingGrid, [](RacerInfoUI& row, const Statistics& s, const race::Ranker&) {
            // The row's place comes from the running order, but the number shown is the racer's
            // own rank, not the row index.
            SetText(row.position, std::to_string(s.rank));
            SetText(row.name, s.racerDetails.racerName);
            SetText(row.vehicleName, s.racerDetails.vehicleName);
        });
    ShowRowsInUse(startingGrid, used);
}

void RaceUI::RefreshInRaceStandings() {
    const RankManager* ranks = RankManager::instance.Get();
    if (!ranks || ranks->totalRacers < 2) return;
    auto& rows = racingUI.inRaceStandings;
    // The early return for fewer than two racers also rules out a negative total before this cast.
    // Rows are only switched on here; those beyond the racer count keep their state.
    for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(ranks->totalRacers); ++i) {
        Text* position = rows[i].position.Get();
        if (!position) continue;
        if (GameObject* row = position->gameObject()->ParentObject()) row->SetActive(true);
    }
}

void RaceUI::ShowInRaceStandings() {
    const RankManager* ranks = RankManager::instance.Get();
    if (racingUI.inRaceStandings.empty() || !ranks || ranks->totalRacers < 2) return;
    const Statistics* me = player.Get();
    // The returned count is dropped because this table's row visibility is handled by
    // RefreshInRaceStandings. The position text is only coloured here, its number is left as it
    // stands.
    FillRows(racingUI.inRaceStandings,
             [&](RacerInfoUI& row, const Statistics& s, const race::Ranker& ranker) {
                 SetText(row.name, RacerListName(s, ranker.speedRecord));
                 // Must follow SetText: FitText measures the text now in the element and may
                 // shorten it, so the full name has to be put back before each fit.
                 FitText(row.name.Get(), 30, 18, ListNameTail(s, ranker.speedRecord));
                 // The player is recognised by object address, so a rival with the same name keeps
                 // the normal colour; with no player set, no row is highlighted.
                 const Color& c = &s == me ? racingUI.playerColor : racingUI.normalColor;
                 SetColor(row.position, c);
                 SetColor(row.name, c);
             });
}

namespace {

bool Finished(const Statistics& s) {
    return s.finishedRace && !s.knockedOut;
}

/// The leader of the results, when it has finished (the gaps are measured to it).
const Statistics* FinishedWinner() {
    RankManager* ranks = RankManager::instance.Get();
    if (!ranks || ranks->racerRanks.empty() || ranks->totalRacers < 1) return nullptr;
    GameObject* racer = ranks->racerRanks.front().racer.Get();
    const Statistics* s = racer ? racer->GetComponent<Statistics>() : nullptr;
    return s && Finished(*s) ? s : nullptr;
}

/// What finishing in `place` pays, "" when it pays no currency.
std::string PrizeFor(int place) {
    const RaceManager* race = RaceManager::instance.Get();
    if (!race || place < 1 || place > static_cast<int>(race->raceRewards.size())) return "";
    const int currency = race->raceRewards[static_cast<size_t>(place - 1)].currency;
    return currency > 0 ? FormatN0(currency) + " Cr" : "";
}

}  // namespace

void RaceUI::ShowRaceResults() {
    if (raceResults.empty()) return;
    const Statistics* winner = FinishedWinner();
    const Statistics* me = player.Get();
    const size_t used = FillRows(
        raceResults, [&](RacerInfoUI& row, const Statistics& s, const race::Ranker& ranker) {
            SetText(row.position, std::to_string(s.rank));
            SetText(row.name, RacerListName(s, ranker.speedRecord));
            FitText(row.name.Get(), 34, 20, ListNameTail(s, ranker.speedRecord));
            if (s.knockedOut)
                SetText(row.totalTime, "Knocked Out");
            else if (s.finishedRace)
                SetText(row.totalTime, s.totalRaceTime);
            else
                SetText(row.totalTime, "Running...");
            FitText(row.totalTime.Get(), 34, 22);
            SetText(row.bestLapTime, s.bestLapTime.empty() ? "--:--:--" : s.bestLapTime);
            SetText(row.vehicleName, s.racerDetails.vehicleName);
            FitText(row.vehicleName.Get(), 34, 22);
            // Gaps only between racers who both finished; the winner's row has none.
            const bool timed = winner && Finished(s) && &s != winner;
            SetText(row.gap, timed ? FormatGap(s.finishTime - winner->finishTime) : "");
            // A place's prize is shown once a racer holds it for good.
            SetText(row.prize, Finished(s) ? PrizeFor(s.rank) : "");
            const Color& c = &s == me ? racingUI.playerColor : racingUI.normalColor;
            for (const Ref<Text>* t : {&row.position, &row.name, &row.vehicleName, &row.bestLapTime,
                                       &row.totalTime, &row.gap, &row.prize})
                SetColor(*t, c);
        });
    // Only racers that exist get a row.
    ShowRowsInUse(raceResults, used);
}

void RaceUI::ShowDriftResults() {
    const control::DriftPointController* drift = driftpointcontroller.Get();
    if (!drift) return;
    SetText(driftResults.totalPoints, "Total Points : " + FormatN0(drift->totalDriftPoints));
    // The time comes from the statistics on the drift controller's own object, whereas the medal
    // below uses the rank of `player`.
    const Statistics* stats = drift->GetComponent<Statistics>();
    if (stats) SetText(driftResults.driftRaceTime, "Time : " + stats->totalRaceTime);
    SetText(driftResults.bestDrift, "Best Drift : " + FormatN0(drift->bestDrift) + " pts");
    SetText(driftResults.longestDrift,
            "Longest Drift : " + FormatTwoDecimals(drift->longestDrift) + " s");
    const Statistics* me = player.Get();
    // Rank 0 stands for no player and matches none of the three tests, so all medals stay hidden.
    const int rank = me ? me->rank : 0;
    if (Image* img = driftResults.gold.Get()) img->gameObject()->SetActive(rank == 1);
    if (Image* img = driftResults.silver.Get()) img->gameObject()->SetActive(rank == 2);
    // Every rank from third down gets bronze: rank 5 shows it just as rank 3 does.
    if (Image* img = driftResults.bronze.Get()) img->gameObject()->SetActive(rank > 2);
}

// Fills in the texts only; showing the fail panel is not done here.
void RaceUI::SetFailRace(const std::string& title, const std::string& reason) {
    SetText(failTitle, title);
    SetText(failReason, reason);
}

namespace {

/// What the player reads of an unlock reward: the store key names the item followed by
/// "Unlocked" ("Cragholm PassUnlocked"); the screen shows the item.
std::string UnlockName(const std::string& key) {
    static const std::string kSuffix = "Unlocked";
    // The strict comparison keeps a key that is just "Unlocked" whole instead of returning an
    // empty name. For "Cragholm PassUnlocked", 21 bytes, the last 8 match and the first 13 are
    // returned.
    if (key.size() > kSuffix.size() &&
        key.compare(key.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        return key.substr(0, key.size() - kSuffix.size());
    return key;
}

}  // namespace

void RaceUI::SetRewardText(const std::string& currency, const std::string& vehicleUnlock,
                           const std::string& trackUnlock, int place) {
    if (!currency.empty())
        SetText(rewardTexts.rewardCurrency,
                "You won : " + currency + " Cr" +
                    (place > 0 ? " for " + FormatPlace(place) + " place" : ""));
    if (!vehicleUnlock.empty())
        SetText(rewardTexts.rewardVehicle, "You Unlocked : " + UnlockName(vehicleUnlock));
    if (!trackUnlock.empty())
        SetText(rewardTexts.rewardTrack, "You Unlocked : " + UnlockName(trackUnlock));
}

}  // namespace hud
