#pragma once

namespace control {
class MobileControlManager;
}

namespace content {

/// Builds the on-screen driving controls into the scene being built: a canvas ("MobileCanvas")
/// under the race interface with the touch-steering panel ("TouchPanel": steer left and right,
/// throttle, brake, nitro, handbrake) and the tilt-steering panel ("TiltPanel": the same without
/// the steer buttons), each with respawn, camera and pause buttons, and the
/// `MobileControlManager` that shows one of them. Both panels start hidden; the player's
/// controls ask for theirs when they ride with touch or tilt. Buttons are sized for a thumb
/// (about 210 canvas units, 14 mm on a 6-inch phone held sideways).
control::MobileControlManager* BuildMobileControls();

}  // namespace content
