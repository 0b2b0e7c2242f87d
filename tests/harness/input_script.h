#pragma once

#include <string>

#include "engine/input/input_system.h"
#include "harness/game_harness.h"

namespace testing_support {

/// Scripted player input for tests: keys, controller buttons and axes, pointer taps, and
/// taps on interface controls by their object's name. Each helper steps the frames it needs.
class InputScript {
  public:
    explicit InputScript(GameHarness& game) : game_(game) {}

    /// The raw event source (events take effect at the next frame).
    engine::ScriptedInput& events();

    /// Holds a key for `frames` frames, then releases it (the release shows next frame).
    void HoldKey(engine::KeyCode key, int frames);
    /// Holds a button of a connected controller for `frames` frames, then releases it.
    void HoldControllerButton(int pad, int button, int frames);
    /// Presses the pointer at a screen point (pixels from the bottom-left) for one frame and
    /// releases it the next.
    void Tap(engine::Vector2 screen);
    /// Taps the centre of the active interface object with that name; false (and a test
    /// failure) when there is none.
    bool TapUi(const std::string& objectName);
    /// Presses (and holds) the pointer on a named control; release with ReleasePointer.
    bool PressUi(const std::string& objectName);
    void ReleasePointer();
    /// The screen centre of a named interface object.
    bool UiCenter(const std::string& objectName, engine::Vector2& center);

  private:
    GameHarness& game_;
};

}  // namespace testing_support
