#include "content/race_assembly.h"

#include "control/drift_point_controller.h"
#include "control/finish_brake.h"
#include "control/opponent_control.h"
#include "control/opponent_pace.h"
#include "control/player_control.h"
#include "race/race_manager.h"
#include "race/race_mode.h"
#include "race/statistics.h"
#include "replay/ghost_laps.h"
#include "replay/ghost_vehicle.h"
#include "ui/racer_name.h"
#include "ui/racer_pointer.h"

namespace content {

using namespace engine;

RaceAssembly& RaceAssembly::Shared() {
    static RaceAssembly assembly;
    return assembly;
}

void RaceAssembly::HandToAi(GameObject& racer) {
    // The player's own controls would fight the AI for the same inputs.
    if (auto* player = racer.GetComponent<control::PlayerControl>()) player->SetEnabled(false);
    if (auto* ai = racer.GetComponent<control::OpponentControl>())
        ai->SetEnabled(true);
    else
        racer.AddComponent<control::OpponentControl>();
}

void RaceAssembly::HandToPlayer(GameObject& racer) {
    if (auto* ai = racer.GetComponent<control::OpponentControl>()) ai->SetEnabled(false);
    if (auto* player = racer.GetComponent<control::PlayerControl>()) player->SetEnabled(true);
}

void RaceAssembly::StopRiders(GameObject& racer) {
    if (auto* player = racer.GetComponent<control::PlayerControl>()) player->SetEnabled(false);
    if (auto* ai = racer.GetComponent<control::OpponentControl>()) ai->SetEnabled(false);
}

void RaceAssembly::BrakeToStop(GameObject& racer) {
    if (auto* stop = racer.GetComponent<control::FinishBrake>())
        stop->SetEnabled(true);
    else
        racer.AddComponent<control::FinishBrake>();
}

void RaceAssembly::SetDifficulty(GameObject& opponent, race::AiDifficulty level) {
    if (auto* ai = opponent.GetComponent<control::OpponentControl>()) ai->SetDifficulty(level);
    control::OpponentPace::Apply(level, &opponent);
}

void RaceAssembly::AddPlayerParts(race::RaceManager& race, GameObject& player) {
    const race::RaceMode& mode = race::RaceModes::Of(race._raceType);
    if (mode.HasGhost() && race.enableGhostVehicle) player.AddComponent<replay::GhostVehicle>();
    if (mode.ScoresDrifts() && !player.GetComponent<control::DriftPointController>())
        player.AddComponent<control::DriftPointController>();
}

void RaceAssembly::AttachLabel(GameObject& labelTemplate, GameObject& racer) {
    if (!labelTemplate.GetComponent<hud::RacerName>()) return;
    GameObject* copy = Instantiate(&labelTemplate, Vec3::zero, Quat::identity);
    auto* name = copy ? copy->GetComponent<hud::RacerName>() : nullptr;
    if (!name) return;
    name->target = racer.transform();
    name->Initialize();
}

void RaceAssembly::AttachPointer(GameObject& pointerTemplate, GameObject& racer) {
    if (!pointerTemplate.GetComponent<hud::RacerPointer>()) return;
    GameObject* copy = Instantiate(&pointerTemplate, racer.transform()->position(), Quat::identity);
    if (auto* pointer = copy ? copy->GetComponent<hud::RacerPointer>() : nullptr)
        pointer->target = racer.transform();
}

void RaceAssembly::GhostLap(race::RaceManager& race, race::Statistics& racer, bool firstLap,
                            bool beatLastLap) {
    replay::GhostLap(race, racer, firstLap, beatLastLap);
}

void RaceAssembly::StartStoredGhost(race::RaceManager& race, race::Statistics& racer) {
    replay::StartStoredGhost(race, racer);
}

void RaceAssembly::StartGhostRecording(GameObject& racer) {
    if (auto* ghost = racer.GetComponent<replay::GhostVehicle>()) ghost->record = true;
}

void RaceAssembly::StartGhost(GameObject& ghost) {
    // A ghost only shows a lap: it keeps no player's or AI's controls.
    if (auto* player = ghost.GetComponent<control::PlayerControl>()) engine::Destroy(player);
    if (auto* ai = ghost.GetComponent<control::OpponentControl>()) engine::Destroy(ai);
    if (auto* playback = ghost.GetComponent<replay::GhostVehicle>()) playback->StartGhost();
}

}  // namespace content
