#pragma once

#include "engine/core/math.h"

namespace engine {
class Transform;
}
namespace vehicles {
class IKRacer;
}

namespace content {

/// Colours of one rider.
struct RiderLook {
    engine::Color suit;
    engine::Color helmet;
};

/// Where the rider meets the bike, in the chassis' space.
struct RiderMounts {
    engine::Vector3 seat;
    /// The handlebar object (hand targets hang under it, so they turn with the steering).
    engine::Transform* handlebars = nullptr;
    /// Half the distance between the grips, along the bar.
    float gripHalfWidth = 0.3f;
    engine::Vector3 leftPeg;
    engine::Vector3 rightPeg;
};

/// An articulated rider on `chassis`: a humanoid skeleton (hips, spine, chest, neck, head with
/// helmet and visor, shoulders, upper and lower arms, hands with two-jointed fingers and a
/// thumb, thighs, shins and boots) of rigid segments on an animator, with the `IKRacer` that
/// puts the hands on the grips, the feet on the pegs and the head towards the road ahead.
vehicles::IKRacer* BuildRider(engine::Transform* chassis, const RiderLook& look,
                              const RiderMounts& mounts);

}  // namespace content
