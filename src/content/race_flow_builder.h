#pragma once

#include <vector>

namespace engine {
class GameObject;
class Light;
}  // namespace engine

namespace content {

struct TrackDefinition;
class TrackLayout;

/// What a race scene's environment chooser works on.
struct RaceEnvironment {
    std::vector<engine::GameObject*> variants;  ///< the five environment variants
    engine::GameObject* day = nullptr;
    engine::GameObject* night = nullptr;
    engine::Light* sun = nullptr;
    engine::Light* moon = nullptr;
};

/// Adds the scene-flow parts of a race scene: the environment chooser with the weather and
/// time of day of each variant, the tutorial zones with their hints, and the fitting of the
/// garage's looks and upgrades to the player's vehicle. Without `chooseEnvironment` the
/// environment and sky the scene was built with stay as they are.
void AddRaceFlow(const TrackDefinition& track, const TrackLayout& layout,
                 const RaceEnvironment& environment, bool chooseEnvironment);

}  // namespace content
