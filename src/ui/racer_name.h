#pragma once

#include "engine/core/core.h"

namespace engine {
class TextMesh;
}
namespace race {
class Statistics;
}

namespace hud {

/// A label floating over an opponent with its position, name and distance to the player,
/// shown only while racing and only for opponents close ahead of the player.
class RacerName : public engine::Component {
    ENGINE_COMPONENT(RacerName)
  public:
    enum class DisplayMode { OnlyRankAhead = 0, AlwaysDisplay = 1 };

    /// `OnlyRankAhead`: only the racer directly ahead of the player in the standings.
    DisplayMode displayMode = DisplayMode::OnlyRankAhead;
    /// The racer the label rides on.
    engine::Ref<engine::Transform> target;
    engine::Ref<race::Statistics> target_stats;
    engine::Ref<engine::TextMesh> racerPosition;
    engine::Ref<engine::TextMesh> racerName;
    engine::Ref<engine::TextMesh> racerDistance;
    /// Metres from the target's origin.
    engine::Vector3 positionOffset{0.0f, 1.5f, 0.5f};
    /// Metres; farther racers show no label.
    float visibleDistance = 30.0f;
    /// The player's vehicle.
    engine::Ref<engine::GameObject> player;

    /// Seats the label on `target` (turned with its heading) and finds the player.
    void Initialize();
    void Update() override;
    /// Writes position, name and distance (whole metres + "M").
    void Display(float distance);

  private:
    void ShowParts(bool show);
};

}  // namespace hud
