#pragma once

namespace data {

/// The player's choice of controls, as the garage's settings and the pause screen offer it:
/// the keyboard or a game controller, touch steering, tilt steering, or touch steering with the
/// throttle always open.
enum class ControlChoice { AutoAccelerate = 0, Touch = 1, Tilt = 2, Keys = 3 };

/// The choice before the player made one: the keys on a desktop, touch in the phone profile.
ControlChoice DefaultControlChoice();
/// The stored choice ("Controls"; the default when none or an unknown one is stored).
ControlChoice StoredControlChoice();
/// Stores a choice with the keys the race reads: "Controls", "MobileControlType" and
/// "AutoAcceleration".
void StoreControlChoice(ControlChoice choice);
/// The choice after `choice` in the order the screens list them: keys, touch, tilt, auto.
ControlChoice NextControlChoice(ControlChoice choice);
/// What the screens call a choice: "KEYS", "TOUCH", "TILT" or "AUTO".
const char* ControlChoiceName(ControlChoice choice);

}  // namespace data
