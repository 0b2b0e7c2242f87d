#include "app/replay_runs.h"

#include <utility>

#include "engine/core/utf8.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "replay/replay_file.h"
#include "replay/replay_manager.h"

namespace app {

std::string PrepareReplayRun(const CommandLine& cl, CommandLine* race,
                             std::shared_ptr<replay::ReplayFile>* file) {
    if (cl.race || !cl.scene.empty())
        return "--replay shows a saved race; it cannot be used with --race or --scene";
    // The race is set up from the file alone: an option that would change it means nothing.
    const std::pair<bool, const char*> unused[] = {{!cl.track.empty(), "--track"},
                                                   {!cl.mode.empty(), "--mode"},
                                                   {cl.laps.has_value(), "--laps"},
                                                   {cl.opponents.has_value(), "--opponents"},
                                                   {!cl.difficulty.empty(), "--difficulty"},
                                                   {!cl.vehicle.empty(), "--vehicle"},
                                                   {cl.autopilot, "--autopilot"},
                                                   {cl.seed.has_value(), "--seed"},
                                                   {!cl.saveReplay.empty(), "--save-replay"}};
    for (const auto& [given, option] : unused)
        if (given)
            return std::string("--replay shows the race saved in the file; ") + option +
                   " cannot be used with it";
    std::string error;
    std::optional<replay::ReplayFile> loaded = replay::LoadReplay(cl.replay, &error);
    if (!loaded) return error;
    // The set-up goes through the quick race's own checks later; what those do not cover is
    // checked here, as the command line would have.
    if (!race::ParseRaceType(loaded->mode) || loaded->laps < 0 || loaded->laps > 99 ||
        loaded->opponents < -1 || loaded->opponents > 19)
        return "the replay file " + engine::Utf8::Quoted(cl.replay) +
               " was ignored: its race set-up is damaged";
    *race = cl;
    race->race = true;
    race->track = loaded->track;
    race->mode = loaded->mode;
    race->laps = loaded->laps > 0 ? std::optional<int>(loaded->laps) : std::nullopt;
    race->opponents = loaded->opponents >= 0 ? std::optional<int>(loaded->opponents) : std::nullopt;
    race->vehicle = loaded->vehicle;
    race->seed = loaded->seed;
    // The AI brings the player's vehicle up to the start (a time trial's flying start); from
    // there on the recorded frames drive every racer.
    race->autopilot = true;
    *file = std::make_shared<replay::ReplayFile>(std::move(*loaded));
    return "";
}

std::string SaveRaceReplay(const CommandLine& cl, const std::string& track, const std::string& mode,
                           unsigned seed, const std::string& results) {
    const replay::ReplayManager* recorder = replay::ReplayManager::instance.Get();
    if (!recorder || recorder->GetTotalFrames() < 2)
        return "no race was recorded, so there is no replay to write to " +
               engine::Utf8::Quoted(cl.saveReplay);
    replay::ReplayFile file;
    file.track = track;
    file.mode = mode;
    file.seed = seed;
    file.laps = cl.laps.value_or(0);
    file.opponents = cl.opponents.value_or(-1);
    for (race::Statistics* s : race::RaceManager::Racers())
        if (s->CompareTag("Player")) file.vehicle = s->racerDetails.vehicleName;
    file.results = results;
    recorder->CopyRecording(file);
    std::string error;
    if (!replay::SaveReplay(cl.saveReplay, file, &error)) return error;
    return "";
}

}  // namespace app
