#pragma once

#include "engine/core/core.h"

namespace flow {

/// A tutorial zone on the track: the first time the player's body rides in, its hint shows and
/// the game slows down; riding out hides the zone. After the first completed race ("Tutorial"
/// = 1) the zone hides itself for good.
class Tutorial : public engine::Component {
    ENGINE_COMPONENT(Tutorial)
  public:
    /// The hint shown while in the zone.
    engine::Ref<engine::GameObject> TutorialObj;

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
