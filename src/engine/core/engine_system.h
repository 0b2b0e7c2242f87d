#pragma once

namespace engine {

class Scene;

/// A service the frame loop drives (input, physics, drawing, sound). Each has a device backend
/// and a headless one; the game never sees which.
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    /// Start of the frame: read devices or scripted input.
    virtual void PollInput() {}
    /// One physics step of `dt` seconds after every FixedUpdate, with its callbacks.
    virtual void FixedStep(float dt) {}
    /// After the frame's fixed steps, before Update; `alpha` is how far time has run past the
    /// last physics step (0..1).
    virtual void AfterFixedSteps(float alpha) {}
    /// After every LateUpdate of the frame (animation's inverse kinematics).
    virtual void AfterLateUpdate() {}
    /// Draws the frame; `alpha` is how far time has run past the last physics step (0..1).
    virtual void Render(float alpha) {}
    /// Advances sound by the frame's unscaled time.
    virtual void UpdateAudio(float unscaledDeltaTime) {}
    /// After the objects of a scene were destroyed by a scene load.
    virtual void OnSceneUnloaded(Scene& scene) {}
    /// False asks the application to quit (window closed).
    virtual bool KeepRunning() const { return true; }
};

}  // namespace engine
