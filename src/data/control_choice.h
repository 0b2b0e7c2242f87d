#pragma once

namespace data {

/// The player's choice of on-screen controls, as the garage's settings and the pause screen
/// offer it: touch steering, tilt steering, or touch steering with the throttle always open.
enum class ControlChoice { AutoAccelerate = 0, Touch = 1, Tilt = 2 };

/// The stored choice ("Controls"; touch when none or an unknown one is stored).
ControlChoice StoredControlChoice();
/// Stores a choice with the keys the race reads: "Controls", "MobileControlType" and
/// "AutoAcceleration".
void StoreControlChoice(ControlChoice choice);
/// The choice after `choice` in the order the screens list them: touch, tilt, auto.
ControlChoice NextControlChoice(ControlChoice choice);
/// What the screens call a choice: "TOUCH", "TILT" or "AUTO".
const char* ControlChoiceName(ControlChoice choice);

}  // namespace data
