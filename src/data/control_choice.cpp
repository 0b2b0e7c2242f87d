#include "data/control_choice.h"

#include "data/pref_keys.h"
#include "engine/platform/prefs.h"

namespace data {

using engine::Prefs;

ControlChoice StoredControlChoice() {
    switch (Prefs::GetInt(kControls, 1)) {
        case 0:
            return ControlChoice::AutoAccelerate;
        case 2:
            return ControlChoice::Tilt;
        default:
            return ControlChoice::Touch;
    }
}

void StoreControlChoice(ControlChoice choice) {
    Prefs::Atomically([&] {
        Prefs::SetInt(kControls, static_cast<int>(choice));
        Prefs::SetString(kMobileControlType, choice == ControlChoice::Tilt ? "Tilt" : "Touch");
        Prefs::SetString(kAutoAcceleration,
                         choice == ControlChoice::AutoAccelerate ? "True" : "False");
    });
}

ControlChoice NextControlChoice(ControlChoice choice) {
    switch (choice) {
        case ControlChoice::Touch:
            return ControlChoice::Tilt;
        case ControlChoice::Tilt:
            return ControlChoice::AutoAccelerate;
        case ControlChoice::AutoAccelerate:
            break;
    }
    return ControlChoice::Touch;
}

const char* ControlChoiceName(ControlChoice choice) {
    switch (choice) {
        case ControlChoice::Tilt:
            return "TILT";
        case ControlChoice::AutoAccelerate:
            return "AUTO";
        case ControlChoice::Touch:
            break;
    }
    return "TOUCH";
}

}  // namespace data
