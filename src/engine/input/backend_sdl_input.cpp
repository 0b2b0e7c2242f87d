// Keyboard, mouse, game controllers, touch and the tilt sensor from SDL2.
#include <SDL2/SDL.h>

#include <filesystem>
#include <map>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/input/input_system.h"
#include "engine/platform/backend_sdl_events.h"
#include "engine/platform/screen.h"

namespace engine {

namespace {

// Translates by keycode, which follows the keyboard layout rather than the key's place. The ranges
// are mapped by offset and need KeyCode to number those keys consecutively, as SDL does: SDLK_c is
// 2 past SDLK_a and becomes KeyCode::A + 2. A key with no counterpart gives None, which OnEvent
// drops.
KeyCode MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
    switch (k) {
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        // The phone's back key is the game's Escape.
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_INSERT:
            return KeyCode::Insert;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_PAGEUP:
            return KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return KeyCode::PageDown;
        // SDL numbers keypad 0 after keypad 9, so it falls outside the range handled above.
        case SDLK_KP_0:
            return KeyCode::Keypad0;
        case SDLK_KP_ENTER:
            return KeyCode::KeypadEnter;
        case SDLK_KP_PLUS:
            return KeyCode::KeypadPlus;
        case SDLK_KP_MINUS:
            return KeyCode::KeypadMinus;
        case SDLK_MINUS:
            return KeyCode::Minus;
        case SDLK_EQUALS:
            return KeyCode::Equals;
        case SDLK_COMMA:
            return KeyCode::Comma;
        case SDLK_PERIOD:
            return KeyCode::Period;
        case SDLK_SLASH:
            return KeyCode::Slash;
        case SDLK_SEMICOLON:
            return KeyCode::Semicolon;
        case SDLK_QUOTE:
            return KeyCode::Quote;
        case SDLK_LEFTBRACKET:
            return KeyCode::LeftBracket;
        case SDLK_RIGHTBRACKET:
            return KeyCode::RightBracket;
        case SDLK_BACKSLASH:
            return KeyCode::Backslash;
        case SDLK_BACKQUOTE:
            return KeyCode::BackQuote;
        default:
            return KeyCode::None;
    }
}

// Gives -1 for a button that is not listed, and OnEvent then ignores the event.
int MapButton(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return ControllerButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return ControllerButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return ControllerButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return ControllerButton::Y;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return ControllerButton::LB;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return ControllerButton::RB;
        case SDL_CONTROLLER_BUTTON_BACK:
            return ControllerButton::Back;
        case SDL_CONTROLLER_BUTTON_START:
            return ControllerButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return ControllerButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return ControllerButton::RightStick;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return ControllerButton::Guide;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return ControllerButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return ControllerButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return ControllerButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return ControllerButton::DpadRight;
#if SDL_VERSION_ATLEAST(2, 0, 14)
        case SDL_CONTROLLER_BUTTON_MISC1:
            return ControllerButton::Misc;
        case SDL_CONTROLLER_BUTTON_PADDLE1:
            // The paddles go out as bare numbers, the same ones SDL uses, and must stay distinct
            // from the named buttons.
            return 16;
        case SDL_CONTROLLER_BUTTON_PADDLE2:
            return 17;
        case SDL_CONTROLLER_BUTTON_PADDLE3:
            return 18;
        case SDL_CONTROLLER_BUTTON_PADDLE4:
            return 19;
#endif
        default:
            return -1;
    }
}

int MapAxis(int a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return ControllerAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return ControllerAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return ControllerAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return ControllerAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return ControllerAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return ControllerAxis::RightTrigger;
        default:
            return -1;
    }
}

// SDL counts left 1, middle 2, right 3, while the order here is left 0, right 1, middle 2, so
// subtracting one would not do.
int MouseButton(int sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return -1;
    }
}

// Turns SDL's events into calls on the InputSystem. Keys, mouse, touches and controllers are
// pushed from OnEvent as their events arrive; the tilt sensor alone is read in BeginPoll. The
// backend owns the controllers and the sensor it opens, but holds the input system by reference,
// so that must outlive it.
class SdlInputBackend final : public InputBackend {
  public:
    explicit SdlInputBackend(InputSystem& system) : system_(system) {
        // We make the first finger act as the mouse ourselves, for every platform alike.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        // The reverse is off too, or a mouse click would also arrive as a finger and count twice.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        // Phones would otherwise list their tilt sensor as a joystick.
        SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            Log::Warning(Str("Game controllers are unavailable: ", SDL_GetError()));
        else
            controllersReady_ = true;
        // A device without sensors just reports no tilt, so a failure here goes unlogged.
        if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
            sensorsReady_ = true;
            OpenAccelerometer();
        }
        LoadMappings();
        if (SDL_Window* window = SDL_GL_GetCurrentWindow())
            SDL_GetWindowSize(window, &Screen::width, &Screen::height);
        // Registered last, when the state OnEvent uses is ready. The handler captures this, so the
        // destructor has to remove it under the same key.
        sdl::AddEventListener(this, [this](const SDL_Event& e) { OnEvent(e); });
        // Controllers plugged in before the start arrive as device-added events.
    }

    // The order matters: first the listener, so that no event reaches a half-closed backend, then
    // the devices, then the subsystems they belong to. SDL counts subsystem starts, so each is
    // quit only if its start here succeeded.
    ~SdlInputBackend() override {
        sdl::RemoveEventListener(this);
        for (auto& [id, pad] : pads_)
            SDL_GameControllerClose(pad);
        if (accelerometer_) SDL_SensorClose(accelerometer_);
        if (controllersReady_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (sensorsReady_) SDL_QuitSubSystem(SDL_INIT_SENSOR);
    }

    void BeginPoll(InputSystem& input) override {
        // With no sensor, or when the read fails, nothing is sent, rather than a false reading of
        // zero.
        if (!accelerometer_) return;
        float data[3] = {};
        if (SDL_SensorGetData(accelerometer_, data, 3) == 0) {
            // The sensor reports the push that holds the device up in m/s²; the game wants
            // gravity's pull in g, so a phone lying face up reads z = -1.
            input.OnAcceleration(Vector3(-data[0], -data[1], -data[2]) / SDL_STANDARD_GRAVITY);
        }
    }

    // SDL sends SDL_TEXTINPUT events only while text input is on; on phones, turning it on can
    // also bring up the on-screen keyboard.
    void SetTextInput(bool active) override {
        if (active)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }

  private:
    void LoadMappings() {
        if (!controllersReady_) return;
        // SDL knows the common pads; a newer community database may sit beside the assets.
        std::filesystem::path db =
            std::filesystem::path(Resources::AssetsDir()) / "input" / "gamecontrollerdb.txt";
        // With an error code, exists does not throw on an unreadable path; like a missing file,
        // that just leaves SDL's built-in mappings in use.
        std::error_code ec;
        if (!std::filesystem::exists(db, ec)) return;
        int added = SDL_GameControllerAddMappingsFromFile(db.string().c_str());
        if (added < 0)
            Log::Warning(Str("Controller mappings in ", db.string(),
                             " could not be read: ", SDL_GetError()));
        else
            Log::Info(Str("Loaded ", added, " controller mappings"));
    }

    // Keeps the first accelerometer that opens. A failed open leaves the pointer null and the
    // search goes on, so null after the loop means there is none to read.
    void OpenAccelerometer() {
        for (int i = 0; i < SDL_NumSensors(); ++i) {
            if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
            accelerometer_ = SDL_SensorOpen(i);
            if (accelerometer_) return;
        }
    }

    // SDL measures y down from the top, the result runs up from the bottom: in a window 720 high,
    // y = 700 becomes 20.
    Vector2 ToScreen(int x, int y) const {
        return Vector2(static_cast<float>(x), static_cast<float>(Screen::height - y));
    }

    // Looks up a finger's number and assigns one only when `create` is set. Otherwise an unknown
    // finger gives -1, so a move or lift without a known press is dropped.
    int FingerIndex(SDL_FingerID id, bool create) {
        auto it = fingers_.find(id);
        if (it != fingers_.end()) return it->second;
        if (!create) return -1;
        // Small, reusable finger numbers as players expect; the lowest free one.
        int n = 0;
        // Tries 0, 1, 2 and so on until no held finger has the number. With 0 and 1 held the next
        // finger gets 2; if 0 is then lifted, the one after gets 0 again. The break skips ++n, so
        // n is the free number itself.
        for (bool taken = true; taken; ++n) {
            taken = false;
            for (auto& [k, v] : fingers_)
                if (v == n) taken = true;
            if (!taken) break;
        }
        fingers_[id] = n;
        return n;
    }

    void OnEvent(const SDL_Event& e) {
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // A held key keeps sending key-down events; only the first is passed on, so one
                // hold is one press.
                if (e.key.repeat) break;
                KeyCode k = MapKey(e.key.keysym.sym);
                if (k != KeyCode::None) system_.OnKey(k, e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_TEXTINPUT:
                system_.OnText(e.text.text);
                break;
            case SDL_MOUSEMOTION:
                // Mouse events that SDL makes from touches are dropped here and in the button and
                // wheel cases, because fingers have their own path below.
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                system_.OnMousePosition(ToScreen(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                int b = MouseButton(e.button.button);
                // The position goes first, so the press is seen where it happened even if no
                // motion event came before it.
                system_.OnMousePosition(ToScreen(e.button.x, e.button.y));
                if (b >= 0) system_.OnKey(MouseButtonKey(b), e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL:
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                system_.OnScroll(
                    Vector2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                int finger = FingerIndex(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (finger < 0) break;
                // SDL gives touches as fractions of the window from its top left corner: x 0.5, y
                // 0.25 in a 1280 by 720 window becomes (640, 540).
                Vector2 p(e.tfinger.x * Screen::width, (1.0f - e.tfinger.y) * Screen::height);
                int kind = e.type == SDL_FINGERDOWN ? 0 : e.type == SDL_FINGERMOTION ? 1 : 2;
                system_.OnTouch(finger, kind, p);
                // Forgotten only after OnTouch has had the lift; from then on the number is free
                // for the next finger.
                if (kind == 2) fingers_.erase(e.tfinger.fingerId);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED: {
                if (!controllersReady_) break;
                // For an added device, `which` is an index into the current device list, good for
                // opening it but not for keeping. The instance id read from the open pad stays the
                // same while it is connected, and the later controller events carry that id.
                SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
                if (!pad) {
                    Log::Warning(Str("A controller could not be opened: ", SDL_GetError()));
                    break;
                }
                int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                // SDL counts opens, so closing a pad that is already listed gives back just this
                // extra one and the first stays open.
                if (pads_.count(id)) {
                    SDL_GameControllerClose(pad);
                    break;
                }
                pads_[id] = pad;
                const char* name = SDL_GameControllerName(pad);
                system_.OnControllerAdded(id, name ? name : "");
                break;
            }
            case SDL_CONTROLLERDEVICEREMOVED: {
                // Here `which` is already the instance id. A pad that could not be opened is not
                // in the map and needs no cleanup.
                int id = e.cdevice.which;
                auto it = pads_.find(id);
                if (it == pads_.end()) break;
                system_.OnControllerRemoved(id);
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
                break;
            }
            case SDL_JOYDEVICEADDED:
                // Joystick events also come for pads that SDL has a mapping for. Those are handled
                // as controllers above, so the warning is for the rest.
                if (controllersReady_ && !SDL_IsGameController(e.jdevice.which)) {
                    const char* name = SDL_JoystickNameForIndex(e.jdevice.which);
                    Log::Warning(Str("The controller \"", name ? name : "unknown",
                                     "\" has no button mapping and is not used"));
                }
                break;
            case SDL_CONTROLLERAXISMOTION: {
                int axis = MapAxis(e.caxis.axis);
                if (axis < 0) break;
                // 32767 becomes 1 and 16384 about 0.5; triggers start from 0. The sign stays as
                // SDL gives it, so a stick pushed down has a positive y.
                float v = e.caxis.value / 32767.0f;
                system_.OnControllerAxis(e.caxis.which, axis, v);
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                int b = MapButton(e.cbutton.button);
                if (b >= 0)
                    system_.OnControllerButton(e.cbutton.which, b,
                                               e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            }
            case SDL_WINDOWEVENT:
                // SDL sends this for resizes by the user and by the program alike. ToScreen and
                // the touch case both work from these sizes, so a stale height would shift each
                // flipped y.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    Screen::width = e.window.data1;
                    Screen::height = e.window.data2;
                }
                break;
            default:
                break;
        }
    }

    InputSystem& system_;
    bool controllersReady_ = false;
    bool sensorsReady_ = false;
    // Open controllers by instance id. Each entry holds one SDL open, given back on removal or in
    // the destructor.
    std::map<int, SDL_GameController*> pads_;
    // From SDL's finger ids to the small numbers passed to OnTouch, for fingers that are down.
    std::map<SDL_FingerID, int> fingers_;
    SDL_Sensor* accelerometer_ = nullptr;
};

}  // namespace

// The caller owns the result and must destroy it before `system`, which the backend still refers
// to.
std::unique_ptr<InputBackend> CreateSdlInputBackend(InputSystem& system) {
    return std::make_unique<SdlInputBackend>(system);
}

}  // namespace engine
