#pragma once

#include <string>

#include "control/player_control.h"
#include "engine/core/core.h"

namespace engine::ui {
class Text;
}

namespace flow {

/// What a tutorial zone teaches.
enum class TutorialTopic { SteerAndThrottle, Brake };

/// A tutorial zone on the track: the first time the player's body rides in, its hint shows and
/// the game slows down; riding out hides the zone. After the first completed race ("Tutorial"
/// = 1) the zone hides itself for good.
class Tutorial : public engine::Component {
    ENGINE_COMPONENT(Tutorial)
  public:
    /// The hint shown while in the zone.
    engine::Ref<engine::GameObject> TutorialObj;
    /// The hint's text, written for the player's controls as the hint shows (may be absent).
    engine::Ref<engine::ui::Text> hintText;
    TutorialTopic topic = TutorialTopic::SteerAndThrottle;

    /// A hint in the words of the controls in use: the keys, the pad's stick and triggers, or
    /// the on-screen pads and tilt; with automatic acceleration there is no throttle to hold.
    static std::string HintText(TutorialTopic topic, control::ControlsInUse controls,
                                bool autoAcceleration);

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
};

/// On a tutorial hint: dismisses the hint by itself after `seconds` of real time (as its
/// button does), so a rider who does not tap it is not left in slow motion.
class TutorialHint : public engine::Component {
    ENGINE_COMPONENT(TutorialHint)
  public:
    float seconds = 3.0f;
    void OnEnable() override;

  private:
    engine::Routine DismissLater();
};

/// Hides its object whenever it becomes active once the first race has been completed: for
/// objects meant only for the first play.
class EnableFirst : public engine::Component {
    ENGINE_COMPONENT(EnableFirst)
  public:
    void OnEnable() override;
};

}  // namespace flow
