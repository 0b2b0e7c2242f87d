// The race controller's side of replays and the time-trial ghost.
#include "engine/render/renderer.h"
#include "race/race_manager.h"
#include "race/race_recorder.h"
#include "race/statistics.h"

namespace race {

using namespace engine;

bool RaceManager::EveryRacerIsIn() {
    for (const Statistics* racer : Racers())
        if (!racer->finishedRace && !racer->knockedOut) return false;
    return true;
}

namespace {

constexpr const char* kGhostShaderDefault = "Transparent/Diffuse";

void Translucent(Material& m, const std::string& shader, float alpha) {
    m.SetShader(shader);
    Color c = m.color();
    c.a = alpha;
    m.SetColor(c);
}

}  // namespace

void RaceManager::ChangeMaterial(Transform* racer) {
    if (!racer) return;
    const std::string shader = ghostShader.empty() ? kGhostShaderDefault : ghostShader;
    for (Renderer* r : racer->gameObject()->GetComponentsInChildren<Renderer>(true)) {
        const size_t count = r->sharedMaterials().size();
        if (count == 0) continue;
        if (useGhostMaterial && ghostMaterial) {
            r->SetMaterials(std::vector<std::shared_ptr<Material>>(count, ghostMaterial));
            continue;
        }
        // Instances of its own, so that the player's vehicle keeps its look.
        for (const std::shared_ptr<Material>& m : r->materials())
            if (m) Translucent(*m, shader, ghostAlpha);
    }
}

void RaceManager::AutoStartReplay() {
    RaceRecorder* recorder = RaceRecorder::Find();
    if (!recorder || (!recorder->HasFrames() && !recorder->IsRecording())) return;
    // The recording ends a moment after the last racer is in; the replay waits for it.
    auto ready = [](const RaceRecorder& r) { return EveryRacerIsIn() && !r.IsRecording(); };
    if (ready(*recorder)) {
        recorder->PlayBehindResults();
        // Not through SwitchRaceState: the results screen that follows keeps its panels.
        _raceState = RaceState::Replay;
        return;
    }
    // Taking the racers still on the track off it would end their races unfinished, so the
    // replay waits for the last of them (or for the player to ask for it).
    StartCoroutine([](auto isReady) -> Routine {
        while (RaceRecorder::Find() && !isReady(*RaceRecorder::Find()))
            co_await NextFrame();
        if (RaceRecorder* r = RaceRecorder::Find()) r->PlayBehindResults();
    }(ready));
}

}  // namespace race
