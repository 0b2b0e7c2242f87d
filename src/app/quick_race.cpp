#include "app/quick_race.h"

#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/race_facts.h"
#include "content/track/centreline.h"
#include "content/track/track_scene.h"
#include "content/vehicle/vehicle_templates.h"
#include "data/pref_keys.h"
#include "engine/core/core.h"
#include "engine/core/number_format.h"
#include "engine/core/utf8.h"
#include "engine/platform/prefs.h"
#include "garage/level_selection.h"
#include "race/progress_tracker.h"
#include "race/race_manager.h"
#include "race/race_mode.h"
#include "race/statistics.h"

namespace app {

using namespace engine;

namespace {

std::string Join(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + Utf8::Quoted(n);
    return out;
}

std::vector<std::string> VehicleNames() {
    std::vector<std::string> out;
    for (const auto& v : content::VehicleModels())
        out.push_back(v.name);
    return out;
}

}  // namespace

std::string CheckQuickRace(const CommandLine& cl, std::string* scene) {
    const auto& tracks = content::RegisteredTracks();
    if (tracks.empty()) return "--race: no track could be loaded";
    std::vector<std::string> names;
    for (const auto& t : tracks)
        names.push_back(t.name);
    std::string track = cl.track.empty() ? names.front() : cl.track;
    if (std::find(names.begin(), names.end(), track) == names.end())
        return "--track: no track is called " + Utf8::Quoted(track) + "; the tracks are " +
               Join(names);
    std::vector<std::string> vehicles = VehicleNames();
    if (!cl.vehicle.empty() &&
        std::find(vehicles.begin(), vehicles.end(), cl.vehicle) == vehicles.end())
        return "--vehicle: no vehicle is called " + Utf8::Quoted(cl.vehicle) +
               "; the vehicles are " + Join(vehicles);
    if (cl.mode == "Drift" && !cl.vehicle.empty()) {
        // Drift scoring reads a car's slide; a motorbike cannot score.
        for (const auto& v : content::VehicleModels())
            if (v.name == cl.vehicle && !v.car)
                return "--vehicle: drift races need a car: \"Drifter GT\" or \"Slide RS\"";
    }
    *scene = track;
    garage::LevelSelection::levelNo =
        static_cast<int>(std::find(names.begin(), names.end(), track) - names.begin());
    return "";
}

// Needs an open preference store and options that passed `CheckQuickRace`. Options left out get
// values that depend on the mode: a plain race has 5 opponents, a time trial none.
void StoreQuickRace(const CommandLine& cl) {
    std::string vehicle = cl.vehicle;
    if (vehicle.empty())
        vehicle = cl.mode == "Drift" ? "Drifter GT" : content::MotorbikeNames().front();
    // One commit for the whole race set-up rather than one a key.
    Prefs::Atomically([&] {
        Prefs::SetString(data::kPlayerVehicle, vehicle);
        Prefs::SetString(data::kRaceType, cl.mode.empty() ? "Circuit" : cl.mode);
        // When neither the option nor the mode gives a lap count, the key is deleted, so a count
        // stored by an earlier run does not carry over into this race.
        if (cl.laps)
            Prefs::SetInt(data::kLaps, *cl.laps);
        else if (cl.mode == "TimeTrial")
            Prefs::SetInt(data::kLaps, 3);  // the laps after which a run for tools ends
        else
            Prefs::DeleteKey(data::kLaps);
        // A time trial is a race against the clock and the ghost: nobody else unless asked.
        Prefs::SetInt(data::kOpponents, cl.opponents.value_or(cl.mode == "TimeTrial" ? 0 : 5));
        Prefs::SetString(data::kAiDifficulty, cl.difficulty.empty() ? "Medium" : cl.difficulty);
    });
}

std::string TrackList() {
    std::ostringstream out;
    for (const auto& t : content::RegisteredTracks()) {
        content::Centreline line(t);
        out << t.name << "\t" << engine::FormatMetres(line.Length()) << "\t" << t.description
            << "\n";
    }
    return out.str();
}

std::string VehicleList() {
    std::ostringstream out;
    for (const auto& v : content::VehicleModels())
        out << v.name << "\t" << (v.car ? "car" : "motorbike") << "\t"
            << static_cast<int>(v.topSpeed) << " km/h\t" << v.description << "\n";
    return out.str();
}

bool RaceIsOver(bool timeTrialEndsAfterLaps) {
    race::RaceManager* manager = race::RaceManager::instance.Get();
    if (!manager || !manager->raceStarted) return false;
    auto racers = race::RaceManager::Racers();
    if (racers.empty()) return false;
    const race::RaceMode& mode = race::RaceModes::Of(manager->_raceType);
    if (mode.EndlessLaps()) {
        // Laps without end: for tools the run ends after the player's `totalLaps` laps.
        if (!timeTrialEndsAfterLaps) return false;
        for (race::Statistics* s : racers)
            if (s->CompareTag("Player")) return s->lap - 1 >= manager->totalLaps;
        return false;
    }
    // The end-of-race sequence stores the unlocked level, the rewards and the tutorial flag;
    // the race is over once it has run.
    using State = race::RaceManager::RaceState;
    const bool endSequenceDone =
        manager->_raceState == State::Complete || manager->_raceState == State::Replay;
    if (manager->raceCompleted && !endSequenceDone) return false;
    if (mode.PlayerAlone()) return manager->raceCompleted;
    for (race::Statistics* s : racers)
        if (!s->finishedRace && !s->knockedOut) return false;
    return true;
}

// Tests for the manager first, so a scene without a race gets its own message rather than the one
// about missing racers.
std::string QuickRaceProblem() {
    const std::string scene = SceneManager::ActiveSceneName();
    if (!race::RaceManager::instance.Get()) return "the scene \"" + scene + "\" holds no race";
    if (race::RaceManager::Racers().empty()) return "the race on \"" + scene + "\" has no racers";
    return "";
}

std::string ResultsJson(const std::string& track, const std::string& mode, unsigned seed) {
    using nlohmann::json;
    json out;
    // Names come from the store and from files: mend broken text rather than fail to write.
    out["track"] = Utf8::Valid(track);
    out["mode"] = mode;
    out["seed"] = seed;
    auto racers = race::RaceManager::Racers();
    // Equal ranks are ordered by name, so the output does not depend on the order in which the
    // racers were listed.
    std::sort(racers.begin(), racers.end(), [](race::Statistics* a, race::Statistics* b) {
        return a->rank != b->rank ? a->rank < b->rank
                                  : a->racerDetails.racerName < b->racerDetails.racerName;
    });
    json list = json::array();
    for (race::Statistics* s : racers) {
        json r;
        r["position"] = s->rank;
        r["name"] = Utf8::Valid(s->racerDetails.racerName);
        r["vehicle"] = Utf8::Valid(s->racerDetails.vehicleName);
        r["player"] = s->CompareTag("Player");
        r["finished"] = s->finishedRace;
        r["knockedOut"] = s->knockedOut;
        // Rounded to thousandths: 83.45678 becomes 83457 / 1000 = 83.457.
        r["totalTime"] = std::round(s->totalTimeCounter * 1000.0) / 1000.0;
        // A best lap of zero means that no lap was timed; it is written as null so that a reader
        // does not take it for a record.
        if (s->bestLapCounter > 0)
            r["bestLap"] = std::round(s->bestLapCounter * 1000.0) / 1000.0;
        else
            r["bestLap"] = nullptr;
        // A racer whose `lap` is still 0 would give -1, so the count is held at zero.
        r["laps"] = std::max(0, s->lap - 1);
        r["respawns"] = s->respawns;
        // The sum of the speed-trap readings, km/h: what a speed-trap race is ranked by.
        r["speedRecord"] = std::round(s->speedRecord * 1000.0) / 1000.0;
        // Must come before `push_back`, which copies the object; facts added later would be lost.
        AddRaceFacts(*s, mode, r);
        list.push_back(r);
    }
    out["racers"] = list;
    // The replace handler puts a substitute character in place of invalid UTF-8 that is still
    // left, where the default would throw.
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace app
