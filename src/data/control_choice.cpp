#include "data/control_choice.h"

#include "data/pref_keys.h"
#include "engine/platform/prefs.h"

namespace data {

using engine::Prefs;

ControlChoice DefaultControlChoice() {
#if defined(LEANLINE_PHONE) || defined(__ANDROID__)
    return ControlChoice::Touch;
#else
    return ControlChoice::Keys;
#endif
}

ControlChoice StoredControlChoice() {
    switch (Prefs::GetInt(kControls, -1)) {
        case 0:
            return ControlChoice::AutoAccelerate;
        case 1:
            return ControlChoice::Touch;
        case 2:
            return ControlChoice::Tilt;
        case 3:
            return ControlChoice::Keys;
        default:
            return DefaultControlChoice();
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
        case ControlChoice::Keys:
            return ControlChoice::Touch;
        case ControlChoice::Touch:
            return ControlChoice::Tilt;
        case ControlChoice::Tilt:
            return ControlChoice::AutoAccelerate;
        case ControlChoice::AutoAccelerate:
            break;
    }
    return ControlChoice::Keys;
}

const char* ControlChoiceName(ControlChoice choice) {
    switch (choice) {
        case ControlChoice::Tilt:
            return "TILT";
        case ControlChoice::AutoAccelerate:
            return "AUTO";
        case ControlChoice::Keys:
            return "KEYS";
        case ControlChoice::Touch:
            break;
    }
    return "TOUCH";
}

}  // namespace data
