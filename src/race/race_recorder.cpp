#include "race/race_recorder.h"

#include "engine/core/core.h"

namespace race {

RaceRecorder* RaceRecorder::Find() {
    return engine::FindObjectOfType<RaceRecorder>(true);
}

bool RaceRecorder::ShowingSavedRace() {
    const RaceRecorder* recorder = Find();
    return recorder && recorder->IsShowingSavedRace();
}

}  // namespace race
