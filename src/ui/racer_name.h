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
    /// Metres from the camera at which the label has the size it was built with; nearer it
    /// shrinks and farther it grows in proportion, so it reads the same size on screen, within
    /// `minScale`..`maxScale` of its built size.
    float referenceDistance = 10.0f;
    float minScale = 0.5f;
    float maxScale = 4.0f;
    /// The player's vehicle.
    engine::Ref<engine::GameObject> player;

    /// Seats the label on `target` (turned with its heading) and finds the player.
    void Initialize();
    void Update() override;
    /// Writes position, name and distance (whole metres + "M").
    void Display(float distance);
    /// The label's scale for a camera `cameraDistance` metres away.
    float ScaleAt(float cameraDistance) const;

  private:
    void ShowParts(bool show);
    void Face(float playerDistance);
};

}  // namespace hud
