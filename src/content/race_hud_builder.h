#pragma once

namespace engine {
class GameObject;
}
namespace race {
class RaceManager;
}
namespace hud {
class RaceUI;
}

namespace content {

/// Builds the race screen into the scene being built: one canvas with the HUD, the drift
/// panel, the starting grid, pause, fail, race-complete and replay panels and the full-screen
/// fade, the `RaceUI` that drives them and the keyboard and controller access. When `race` is
/// given it also gets the racer label and pointer templates. Returns the interface controller.
hud::RaceUI* BuildRaceInterface(race::RaceManager* race);

/// Registers the label and pointer templates ("RaceInterface/RacerName",
/// "RaceInterface/PlayerPointer", "RaceInterface/OpponentPointer").
void RegisterRaceInterfaceTemplates();

/// Adds the dashboard's 3D speed and gear texts ("3DSpeedText", "3DGearText") to a vehicle,
/// facing its rider.
void AddDashboardTexts(engine::GameObject* vehicle);

}  // namespace content
