#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "race/race_manager.h"

namespace engine {
class GameObject;
class Material;
class Transform;
namespace ui {
struct Sprite;
class Text;
}  // namespace ui
}  // namespace engine

namespace garage {

/// The garage's pages.
enum class State {
    Main = 0,
    VehicleSelect = 1,
    TrackSelect = 2,
    Customize = 3,
    Settings = 4,
    Loading = 5
};

/// A track's race mode, as the race scene reads it (race/race_mode.h has each mode's rules,
/// names and what the garage shows of it).
using MenuRaceType = race::RaceManager::RaceType;

/// Difficulty of a track's opponents, as the garage offers it.
enum class MenuAiDifficulty { Custom = 0, Easy = 1, Meduim = 2, Hard = 3 };
/// "Custom", "Easy", "Medium" or "Hard": the text the race scene reads.
const char* MenuAiDifficultyText(MenuAiDifficulty d);

/// The addresses the main page's RATE, MORE, PRIVACY and SHARE controls open ("" for none).
struct MenuLinks {
    std::string rate, more, privacy, share;
};

/// One vehicle of the garage.
struct MenuVehicle {
    /// Displayed name; also the stem of its stored keys.
    std::string name;
    /// Race template stored as "PlayerVehicle" when a race starts.
    std::string resourceName;
    /// The display model; its first five children are the wheel-set variants.
    engine::Ref<engine::Transform> vehicle;
    int price = 0;
    /// Owned; true in the designer list makes it free from the start.
    bool unlocked = false;
    /// Materials whose colour the body-colour and rim looks change.
    std::shared_ptr<engine::Material> vehicleBody, VehicleRims;
    /// Stat values shown as bar fills, 0..1 (upgrades may take them a little past 1).
    float speed = 0.5f, acceleration = 0.5f, handling = 0.5f, braking = 0.5f;
    /// Scores in a drift race (a car; a motorbike's slide scores nothing).
    bool canDrift = false;
};

/// One track of the garage with the race settings the track page adjusts.
struct MenuTrack {
    std::string name;
    std::string trackLength;
    /// Scene loaded for the race.
    std::string sceneName;
    MenuRaceType raceType = MenuRaceType::Circuit;
    MenuAiDifficulty aiDifficulty = MenuAiDifficulty::Meduim;
    int laps = 3;
    int aiCount = 4;
    int price = 0;
    bool unlocked = false;
    /// The track's outline seen from above, shown on the track page (may be null).
    std::shared_ptr<engine::ui::Sprite> outline;
};

/// The look a colour or rim item gives one vehicle.
struct BodyColorAndRims {
    std::string vehicle_name;
    /// The colour the vehicle's material takes (the game's looks are flat paints).
    engine::Color texture{1, 1, 1, 1};
};

/// A purchasable look.
struct CustomizeItem {
    std::string name;
    /// Identifier used in stored keys and by the select controls.
    int ID = 0;
    int price = 0;
    engine::Ref<engine::ui::Text> priceText;
    /// The frame that marks the look the shown vehicle wears.
    engine::Ref<engine::GameObject> chosenMarker;
    bool unlocked = false;
};

/// A colour or rim look with one entry per vehicle index.
struct VisualUpgrade : CustomizeItem {
    std::vector<BodyColorAndRims> visualUpgrade;
};

}  // namespace garage
