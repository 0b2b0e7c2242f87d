#pragma once

namespace engine {

/// Frame and physics time. The engine writes these; game code reads them and sets `timeScale`
/// and `targetFrameRate`.
struct Time {
    /// Seconds of scaled game time in this frame; inside FixedUpdate it equals `fixedDeltaTime`.
    static inline float deltaTime = 0.0f;
    static inline float unscaledDeltaTime = 0.0f;
    /// Scaled game time since start (the fixed step's time inside FixedUpdate). One clock: in a
    /// frame it is `fixedTime` plus the part of a step not yet run, so a time taken in a fixed
    /// step and one read in a frame agree after any number of hours. Kept in double: a float
    /// sum of frame times drifts by seconds within an hour.
    static inline double time = 0.0;
    static inline double unscaledTime = 0.0;
    /// The time of the last fixed step run: the number of steps times their length.
    static inline double fixedTime = 0.0;
    /// Length of a physics step: 0.01 s, 100 steps per game second.
    static inline float fixedDeltaTime = 0.01f;
    /// 0 pauses game time, physics and every game-time wait.
    static inline float timeScale = 1.0f;
    /// Longest frame the engine advances in one go, in seconds.
    static inline float maximumDeltaTime = 0.25f;
    static inline int frameCount = 0;
    /// Frames per second the windowed loop aims for; -1 for as fast as possible.
    static inline int targetFrameRate = -1;
    static inline bool inFixedTimeStep = false;

    static void Reset();
};

}  // namespace engine
