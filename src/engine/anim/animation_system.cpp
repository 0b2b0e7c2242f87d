#include "engine/anim/animation_system.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"

namespace engine {

void AnimationSystem::AfterLateUpdate() {
    if (!posesSeen) return;
    // A pass may enable or disable animators; walk a copy.
    const std::vector<Animator*> animators = Animator::active();
    for (Animator* a : animators) {
        if (!a->enabled() || a->IsPendingDestroy() || !a->gameObject()->activeInHierarchy())
            continue;
        a->RunIKPass();
    }
}

}  // namespace engine
