#pragma once

#include "engine/core/core.h"

namespace replay {

/// What a replay tells the rest of the scene. Components that implement this (the race
/// interface, which fades the screen) hear it in creation order.
class ReplayObserver {
  public:
    virtual ~ReplayObserver() = default;

    /// The picture jumps (a replay starts behind the results or runs from its start again):
    /// the screen fades in at `fadeSpeed`.
    virtual void OnReplayCut(float fadeSpeed) {}

    /// Calls `tell` on every observer in the scene and the survivors of scene loads.
    template <class F>
    static void TellAll(F&& tell) {
        for (ReplayObserver* observer : engine::FindObjectsOfType<ReplayObserver>(true))
            tell(*observer);
    }
};

}  // namespace replay
