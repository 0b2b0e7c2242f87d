#include "garage/menu_manager.h"

#include <algorithm>

#include "audio/sound_manager.h"
#include "control/mobile_control_manager.h"
#include "data/control_choice.h"
#include "data/player_data.h"
#include "data/pref_keys.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/number_format.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/platform/ad_service.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"
#include "engine/ui/button.h"
#include "engine/render/camera.h"
#include "engine/render/quality_settings.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "flow/level_table.h"
#include "garage/daily_reward.h"
#include "garage/garage_ads.h"
#include "race/race_mode.h"
#include "replay/ghost_store.h"
#include "replay/ghost_vehicle.h"

namespace garage {

using namespace engine;
using data::PlayerData;
using engine::ui::Dropdown;
using engine::ui::InputField;
using engine::ui::Slider;
using engine::ui::Toggle;

namespace {

// Brings an index back into 0..count-1 from either side. C++ keeps the sign in a remainder, hence
// the added count: Wrap(-1, 5) gives -1, then 4, then 4, and Wrap(5, 5) gives 0. An empty list
// yields 0 instead of dividing by zero, so callers must still check for emptiness before indexing.
int Wrap(int i, int count) {
    return count <= 0 ? 0 : ((i % count) + count) % count;
}

// Walks up the parents from t, so the root counts as its own descendant and a null t gives false.
// This lets a hit on a collider anywhere inside a vehicle's hierarchy count as a hit on the
// vehicle.
bool IsDescendant(Transform* t, Transform* root) {
    for (; t; t = t->parent())
        if (t == root) return true;
    return false;
}

}  // namespace

// ---- Life cycle ----------------------------------------------------------------------------

void MenuManager::Awake() {
    instance = this;
    raceTypes = race::RaceModes::GarageSlots();
    LoadValues();
    Time::targetFrameRate = 125;
    Time::timeScale = 1.0f;
}

// The pointer is cleared only while it still names this menu; if another menu has registered
// itself in the meantime, its registration survives.
void MenuManager::OnDestroy() {
    if (instance.Get() == this) instance = nullptr;
}

void MenuManager::Start() {
    // The level selection may already have started the next level's race.
    if (state != State::Loading) state = State::Main;
    CycleVehicles();
    if (Slider* s = volumeSlider.Get())
        s->onValueChanged.AddListener([this](float) { SetMasterVolFromSlider(); });
    if (InputField* f = nameField.Get())
        f->onEndEdit.AddListener([this](const std::string&) { SetPlayerNameFromInputField(); });
    if (Dropdown* d = graphicsDropdown.Get()) {
        d->SetValueWithoutNotify(QualitySettings::GetQualityLevel());
        d->onValueChanged.AddListener([this](int) { GetGrahicLevelFromDropdown(); });
    }
    if (Dropdown* d = speedUnitDropdown.Get()) {
        d->SetValueWithoutNotify(Prefs::GetInt(data::kSpeedUnit, 1) == 0 ? 0 : 1);
        d->onValueChanged.AddListener([this](int) { SetSpeedUnitFromDropdown(); });
    }
    // The control type is a choice of one: every toggle click picks its own type.
    if (Toggle* t = keysToggle.Get())
        t->onValueChanged.AddListener([this](bool) { ToggleKeysControl(true); });
    if (Toggle* t = touchToggle.Get())
        t->onValueChanged.AddListener([this](bool) { ToggleTouchControl(true); });
    if (Toggle* t = tiltToggle.Get())
        t->onValueChanged.AddListener([this](bool) { ToggleTiltControl(true); });
    if (Toggle* t = autoAccelToggle.Get())
        t->onValueChanged.AddListener([this](bool) { ToggleAutoAccel(true); });
    ShowControlChoice(data::StoredControlChoice());
    // The levels and the tilt's sensitivity: the same keys as the race's pause screen.
    const struct {
        Ref<Slider> MenuManager::*slider;
        const char* key;
    } levels[] = {{&MenuManager::musicSlider, data::kMusicVolume},
                  {&MenuManager::effectsSlider, data::kEffectsVolume},
                  {&MenuManager::tiltSlider, data::kTiltSensitivity}};
    for (const auto& l : levels)
        if (Slider* s = (this->*l.slider).Get())
            s->onValueChanged.AddListener([this, slider = l.slider, key = l.key](float) {
                SetLevelFromSlider(this->*slider, key);
            });
    // The player's own time of day, as last chosen on the track page.
    if (state != State::Loading) daynighttime = Prefs::GetInt(data::kDayNight, 0) != 0 ? 1 : 0;
    const bool night = Prefs::GetInt(data::kDayNight, 0) != 0;
    SetShown(dayMarker.Get(), !night);
    SetShown(nightMarker.Get(), night);
    PrepareWheelSets();
    UpdateUI();
    // A new day's reward, paid as the garage opens (not when it only passes through to a race).
    if (state != State::Loading && DailyReward::PayIfDue()) {
        SetText(dailyRewardText,
                "Welcome back! Today's reward: " + engine::FormatN0(DailyReward::kAmount) + " Cr");
        SetShown(dailyRewardPanel.Get(), true);
        RefreshCurrencyText();
    }
    ads::MenuStarted();
}

void MenuManager::LoadValues() {
    PlayerData::LoadCurrency();
    if (Prefs::HasKey(data::kSelectedVehicle)) {
        const int stored = Prefs::GetInt(data::kSelectedVehicle, 0);
        if (stored >= 0 && stored < static_cast<int>(menuVehicles.size())) {
            vehicleIndex = stored;
        } else {
            Log::Warning("The stored vehicle " + std::to_string(stored) +
                         " does not exist; the first vehicle is chosen instead.");
            vehicleIndex = 0;
            Prefs::SetInt(data::kSelectedVehicle, 0);
        }
    }
    prevVehicleIndex = vehicleIndex;
    if (Slider* s = volumeSlider.Get())
        s->SetValueWithoutNotify(Prefs::GetFloat(data::kMasterVolume, 1.0f));
    if (Slider* s = musicSlider.Get())
        s->SetValueWithoutNotify(audio::SoundManager::StoredLevel(data::kMusicVolume));
    if (Slider* s = effectsSlider.Get())
        s->SetValueWithoutNotify(audio::SoundManager::StoredLevel(data::kEffectsVolume));
    if (Slider* s = tiltSlider.Get())
        s->SetValueWithoutNotify(control::MobileControlManager::StoredTiltSensitivity());
    if (Prefs::HasKey(data::kGraphicLevel))
        SetGraphicsQuality(Prefs::GetInt(data::kGraphicLevel, QualitySettings::GetQualityLevel()));
    if (Prefs::HasKey(data::kPlayerName))
        if (InputField* f = nameField.Get())
            f->SetTextWithoutNotify(Prefs::GetString(data::kPlayerName));
    // Upgrades bought earlier raise the stats the bars show.
    for (size_t i = 0; i < menuVehicles.size(); ++i) {
        MenuVehicle& v = menuVehicles[i];
        const int index = static_cast<int>(i);
        v.speed += StoredUpgrade(data::kTopSpeed, index);
        v.acceleration += StoredUpgrade(data::kAccelerationUpgrade, index);
        v.handling += StoredUpgrade(data::kHandlingUpgrade, index);
        v.braking += StoredUpgrade(data::kBrakingUpgrade, index);
    }
    CheckForUnlockedVehiclesAndTracks();
    LoadCustomizations();
    LoadTrackSettings();
}

void MenuManager::LoadTrackSettings() {
    for (MenuTrack& t : menuTracks) {
        const std::string& n = t.name;
        // An edited save is put back into the ranges the page allows.
        if (Prefs::HasKey(data::kTrackLaps + n))
            t.laps = std::clamp(Prefs::GetInt(data::kTrackLaps + n, t.laps), 1, 1000);
        if (Prefs::HasKey(data::kTrackOpponents + n))
            t.aiCount =
                std::clamp(Prefs::GetInt(data::kTrackOpponents + n, t.aiCount), 0, maxOpponents);
        const std::string difficulty = Prefs::GetString(data::kTrackDifficulty + n);
        for (int d = 0; d <= 3; ++d)
            if (difficulty == MenuAiDifficultyText(static_cast<MenuAiDifficulty>(d)))
                t.aiDifficulty = static_cast<MenuAiDifficulty>(d);
        if (const race::RaceMode* mode =
                race::RaceModes::Named(Prefs::GetString(data::kTrackMode + n));
            mode && mode->GarageSlot() > 0)
            t.raceType = mode->Type();
    }
}

void MenuManager::StoreTrackSettings(const MenuTrack& t) {
    Prefs::Atomically([&] {
        Prefs::SetInt(data::kTrackLaps + t.name, t.laps);
        Prefs::SetInt(data::kTrackOpponents + t.name, t.aiCount);
        Prefs::SetString(data::kTrackDifficulty + t.name, MenuAiDifficultyText(t.aiDifficulty));
        Prefs::SetString(data::kTrackMode + t.name, race::RaceTypeName(t.raceType));
    });
}

// The vehicle's list index is appended to the key, so reordering menuVehicles would hand stored
// upgrades to other vehicles. A missing entry counts as 0.
float MenuManager::StoredUpgrade(const char* key, int vehicle) {
    // An edited save may hold anything; no more than the ten steps the shop sells count.
    return std::clamp(Prefs::GetFloat(key + std::to_string(vehicle), 0.0f), 0.0f, 1.0f);
}

void MenuManager::Update() {
    if (!AdServices::GameCovered() && (Input::GetKeyDown(KeyCode::Escape) ||
                                       Input::GetKeyDown(JoystickButton(ControllerButton::B))))
        Back();
    RotateVehicle();
    LerpStats();
}

// ---- Helpers -------------------------------------------------------------------------------

MenuVehicle* MenuManager::ShownVehicle() {
    // Besides looking up the vehicle, this writes the wrapped index back, so later code can use
    // vehicleIndex directly. The pointer leads into the vector and must not be kept across a
    // change of the list's size.
    if (menuVehicles.empty()) return nullptr;
    vehicleIndex = Wrap(vehicleIndex, static_cast<int>(menuVehicles.size()));
    return &menuVehicles[static_cast<size_t>(vehicleIndex)];
}

MenuTrack* MenuManager::ShownTrack() {
    if (menuTracks.empty()) return nullptr;
    trackIndex = Wrap(trackIndex, static_cast<int>(menuTracks.size()));
    return &menuTracks[static_cast<size_t>(trackIndex)];
}

void MenuManager::SetShown(GameObject* go, bool shown) {
    // Absent controls are accepted, which lets UpdateUI name every control without checks.
    // SetActive is called only on a real change, so frequent refreshes do not switch objects again
    // that already have the wanted state.
    if (go && go->activeSelf() != shown) go->SetActive(shown);
}

void MenuManager::SetText(const Ref<ui::Text>& text, const std::string& value) {
    if (ui::Text* t = text.Get()) t->text = value;
}

void MenuManager::RefreshCurrencyText() {
    SetText(currencyText, engine::FormatN0(PlayerData::currency) + " Cr");
}

void MenuManager::ButtonSFX() {
    if (auto* sound = audio::SoundManager::instance.Get()) sound->PlaySound("Button", true);
}

// ---- Pages ---------------------------------------------------------------------------------

void MenuManager::GotoGarage() {
    VehicleSelect();
}

void MenuManager::VehicleSelect() {
    ButtonSFX();
    state = State::VehicleSelect;
    UpdateUI();
}

void MenuManager::TrackSelect() {
    ButtonSFX();
    state = State::TrackSelect;
    UpdateUI();
}

void MenuManager::Customize() {
    ButtonSFX();
    // The check comes before the refresh because UpdateUI reads each look's unlocked flag to print
    // either its price or that it is owned.
    CheckForUnlockedCustomizations();
    state = State::Customize;
    UpdateUI();
}

void MenuManager::Settings() {
    ButtonSFX();
    // The same button opens and closes the page. previousState is saved only on the way in; saving
    // it on the way out too would make the settings page its own predecessor, and Back could no
    // longer leave it.
    if (state == State::Settings) {
        state = previousState;
    } else {
        previousState = state;
        state = State::Settings;
    }
    UpdateUI();
}

void MenuManager::ChooseVehicle() {
    // Until this is stored, a vehicle reached with the arrows is only being looked at: Back on the
    // vehicle page returns to the stored one.
    Prefs::SetInt(data::kSelectedVehicle, vehicleIndex);
    ButtonSFX();
    state = State::TrackSelect;
    UpdateUI();
}

void MenuManager::NextArrow() {
    ButtonSFX();
    if (state == State::VehicleSelect) {
        // The old index is saved before the step so that CycleVehicles can give the next model the
        // angle of the one it replaces. On the last of four vehicles, 3 + 1 wraps to 0. On pages
        // other than vehicle and track selection the arrow only makes its sound.
        prevVehicleIndex = vehicleIndex;
        vehicleIndex = Wrap(vehicleIndex + 1, static_cast<int>(menuVehicles.size()));
        CycleVehicles();
    } else if (state == State::TrackSelect) {
        trackIndex = Wrap(trackIndex + 1, static_cast<int>(menuTracks.size()));
        CycleTracks();
    }
}

void MenuManager::PreviousArrow() {
    ButtonSFX();
    if (state == State::VehicleSelect) {
        prevVehicleIndex = vehicleIndex;
        vehicleIndex = Wrap(vehicleIndex - 1, static_cast<int>(menuVehicles.size()));
        CycleVehicles();
    } else if (state == State::TrackSelect) {
        trackIndex = Wrap(trackIndex - 1, static_cast<int>(menuTracks.size()));
        CycleTracks();
    }
}

// Leaves the model at vehicleIndex active and switches the others off. Callers set
// prevVehicleIndex first if the angle is to carry over; entries without a model are passed over.
void MenuManager::CycleVehicles() {
    Transform* previous = nullptr;
    if (prevVehicleIndex >= 0 && prevVehicleIndex < static_cast<int>(menuVehicles.size()))
        previous = menuVehicles[static_cast<size_t>(prevVehicleIndex)].vehicle.Get();
    for (size_t i = 0; i < menuVehicles.size(); ++i) {
        Transform* model = menuVehicles[i].vehicle.Get();
        if (!model) continue;
        if (static_cast<int>(i) == vehicleIndex) {
            // Copying the angle makes the turntable seem to keep turning while the vehicle on it
            // changes. The previous model may already have been switched off earlier in this loop,
            // but its transform can still be read.
            if (previous && previous != model) model->SetRotation(previous->rotation());
            model->gameObject()->SetActive(true);
            // The stored wheel choice has no vehicle index in its key, so the same number is
            // passed on whichever vehicle comes up.
            ChangeWheels(Prefs::GetInt(data::kSelectdRim, 0));
            UpdateUI();
        } else {
            model->gameObject()->SetActive(false);
        }
    }
}

void MenuManager::CycleTracks() {
    UpdateUI();
}

// Steps one page back, undoing whatever was only being tried out on the page being left. While a
// race loads the state stays as it is, so the load cannot be backed out of.
void MenuManager::Back() {
    ButtonSFX();
    switch (state) {
        case State::Main:
            if (GameObject* quit = quitPanel.Get(); quit && !quit->activeSelf()) {
                quit->SetActive(true);
                ads::QuitPanelOpened();
            } else if (quit) {
                // A second back closes the question again.
                quit->SetActive(false);
            }
            break;
        case State::VehicleSelect:
            state = State::Main;
            // Browsing without choosing is dropped here: the stored vehicle returns and takes over
            // the angle of the browsed one. The number comes from the preferences again, so it
            // gets the same range check as in LoadValues.
            prevVehicleIndex = vehicleIndex;
            vehicleIndex = Prefs::GetInt(data::kSelectedVehicle, 0);
            if (vehicleIndex < 0 || vehicleIndex >= static_cast<int>(menuVehicles.size()))
                vehicleIndex = 0;
            CycleVehicles();
            break;
        case State::TrackSelect:
            state = State::VehicleSelect;
            break;
        case State::Customize:
            // The tried looks are taken back before the page changes, so that a preview does not
            // stay on the vehicle outside the customize page.
            RevertCustomizationChanges();
            state = State::VehicleSelect;
            break;
        case State::Settings:
            state = previousState;
            break;
        case State::Loading:
            break;
    }
    UpdateUI();
    ads::MenuBack();
}

// Only opens the question; Quit is what asks the engine to stop. Unlike Back on the main page, a
// repeated call leaves the panel open.
void MenuManager::QuitGame() {
    if (GameObject* quit = quitPanel.Get()) quit->SetActive(true);
    ads::QuitPanelOpened();
}

void MenuManager::RateGame() {
    OpenLink("RATE", links.rate);
}
void MenuManager::MoreGames() {
    OpenLink("MORE", links.more);
}
void MenuManager::PrivacyPolicy() {
    OpenLink("PRIVACY", links.privacy);
}
void MenuManager::ShareGame() {
    OpenLink("SHARE", links.share);
}

void MenuManager::OpenLink(const std::string& label, const std::string& url) {
    ButtonSFX();
    auto say = [this, &label](const std::string& text) {
        if (ui::Button* ok = accept.Get()) {
            ok->onClick.RemoveAllListeners();
            ok->onClick.AddListener([this] { ClosePromptPanel(); });
        }
        if (ui::Button* no = cancel.Get()) no->gameObject()->SetActive(false);
        CreatePromptPanel(label, text);
    };
    if (url.empty()) {
        say("There is no " + label + " address in this build of the game.");
        Log::Info("Link " + label + ": no address set (assets/links.json)");
        return;
    }
    if (!Engine::Exists() || !Engine::Get().GetSystem<Window>()) {
        Log::Info("Link " + label + ": " + url);
        return;
    }
    if (!Window::OpenURL(url)) {
        say("The browser could not be opened for " + url);
        Log::Warning("Could not open " + url);
    }
}

void MenuManager::Quit() {
    if (Engine::Exists()) Engine::Get().RequestQuit();
}

void MenuManager::UpdateUI() {
    RefreshCurrencyText();
    SetShown(cartImage.Get(), state == State::Customize);
    SetShown(nextArrow.Get(), state == State::VehicleSelect);
    SetShown(previousArrow.Get(), state == State::VehicleSelect);
    SetShown(vehicleStats.Get(), state == State::VehicleSelect || state == State::Customize);
    SetShown(namePlate.Get(), state == State::VehicleSelect);
    SetShown(mainPanel.Get(), state == State::Main);
    SetShown(vehicleSelectPanel.Get(), state == State::VehicleSelect);
    SetShown(trackSelectPanel.Get(), state == State::TrackSelect);
    SetShown(customizePanel.Get(), state == State::Customize);
    SetShown(settingsPanel.Get(), state == State::Settings);
    SetShown(loadingPanel.Get(), state == State::Loading);

    MenuVehicle* v = ShownVehicle();
    // Upgrades are bought for a vehicle the player owns; a locked one says what it needs.
    const bool upgradable = v && v->unlocked;
    for (const auto& control : upgradeControls)
        SetShown(control.Get(), upgradable);
    SetText(upgradeInfo, upgradable || !v ? "" : "Buy the " + v->name + " to upgrade it");
    switch (state) {
        case State::Main:
            SetText(itemPrice, "");
            SetShown(lockImage.Get(), false);
            SetText(pageTitle, "GARAGE");
            break;
        case State::VehicleSelect:
            if (v) {
                SetText(vehicleName, v->name);
                SetText(itemPrice, v->unlocked ? "" : engine::FormatN0(v->price) + " Cr");
                SetShown(lockImage.Get(), !v->unlocked);
                SetShown(selectButton.Get(), v->unlocked);
                SetShown(customizeButton.Get(), v->unlocked);
                SetShown(buyButton.Get(), !v->unlocked);
            }
            SetText(pageTitle, "VEHICLE SELECT");
            break;
        case State::TrackSelect: {
            SetShown(lockImage.Get(), false);
            if (MenuTrack* t = ShownTrack()) {
                // A mode the shown vehicle cannot race (drifting on a bike) falls back to the
                // first one.
                if (!ModeOffered(race::RaceModes::Of(t->raceType))) {
                    t->raceType = race::RaceModes::InGarageSlot(1)->Type();
                    raceTypeIndex = 1;
                }
                const race::RaceMode& mode = race::RaceModes::Of(t->raceType);
                if (mode.GarageSlot() > 0) raceTypeIndex = mode.GarageSlot();
                SetText(modeDescription, ModeLine(*t, mode));
                SetShown(raceButton.Get(), t->unlocked);
                SetShown(trackBuyButton.Get(), !t->unlocked);
                SetShown(trackLock.Get(), !t->unlocked);
                SetText(trackName, t->name);
                if (ui::Image* outline = trackOutline.Get()) {
                    outline->sprite = t->outline;
                    SetShown(outline->gameObject(), t->outline != nullptr);
                }
                SetText(trackInfo,
                        t->trackLength +
                            (t->unlocked ? "" : "   " + engine::FormatN0(t->price) + " Cr"));
                SetText(raceTypeText, race::RaceTypeName(t->raceType));
                SetText(lapsText, std::to_string(t->laps));
                // A time trial is ridden alone, whatever the field says for the other modes.
                SetText(opponentsText, mode.HasGhost() ? "ALONE" : std::to_string(t->aiCount));
                SetText(difficultyText, MenuAiDifficultyText(t->aiDifficulty));
            }
            SetText(pageTitle, "TRACK SELECT");
            break;
        }
        case State::Customize: {
            incartCr = bodyColPrice + rimPrice;
            for (auto [list, key] : {std::pair{&bodyColors, data::kCurrentBodyColor},
                                     std::pair{&rims, data::kCurrentRim}}) {
                // The look the vehicle wears (its factory look until another is applied).
                const int worn = v ? Prefs::GetInt(key + v->name, 0) : -1;
                for (size_t i = 0; i < list->size(); ++i) {
                    VisualUpgrade& look = (*list)[i];
                    SetText(look.priceText, look.unlocked || look.price == 0
                                                ? "Owned"
                                                : engine::FormatN0(look.price));
                    SetShown(look.chosenMarker.Get(), static_cast<int>(i) == worn);
                }
            }
            SetShown(colorsPanel.Get(), true);
            const bool previewing = selectedColorID >= 0 || selectedRimID >= 0;
            SetShown(apply.Get(), incartCr == 0 && previewing);
            SetShown(buy.Get(), incartCr > 0);
            SetText(itemPrice, incartCr > 0 ? engine::FormatN0(incartCr) + " Cr" : "");
            SetText(cartPrice, engine::FormatN0(incartCr) + " Cr");
            if (v) SetText(vehicleName, v->name);
            SetText(pageTitle, "CUSTOMIZE");
            break;
        }
        case State::Settings:
            SetText(pageTitle, "SETTINGS");
            break;
        case State::Loading:
            SetText(pageTitle, "LOADING");
            break;
    }
    ads::MenuRefreshed(state);
}

// ---- Turntable and stat bars ---------------------------------------------------------------

void MenuManager::RotateVehicle() {
    MenuVehicle* v = ShownVehicle();
    Transform* model = v ? v->vehicle.Get() : nullptr;
    if (!model) return;
    // Automatic turning pauses during a drag so that it does not work against the finger. At 5
    // degrees per second, a frame of 0.02 s turns the model by 0.1 degrees.
    if (autoRotateVehicles && !dragging_)
        model->Rotate(Vector3(0, rotateSpeed * Time::deltaTime * rotateDir, 0));
    if (!rotateVehicleByDrag) return;

    const bool touching = Input::touchCount() > 0;
    // The first touch takes precedence over the mouse, and position, press and release are all
    // read from the same source within a frame.
    const Vector2 pointer = touching ? Input::GetTouch(0).position : Input::mousePosition();
    const bool down =
        touching ? Input::GetTouch(0).phase == TouchPhase::Began : Input::GetMouseButtonDown(0);
    const bool up = touching ? (Input::GetTouch(0).phase == TouchPhase::Ended ||
                                Input::GetTouch(0).phase == TouchPhase::Canceled)
                             : Input::GetMouseButtonUp(0);
    // A drag starts only if the ray under the pointer first hits a collider of the shown model
    // within 100 units. A press elsewhere, or without a main camera, leaves the model to its
    // automatic turning.
    if (down) {
        Camera* cam = Camera::main();
        RaycastHit hit;
        if (cam &&
            Physics::Raycast(cam->ScreenPointToRay(Vector3(pointer.x, pointer.y, 0)).origin,
                             cam->ScreenPointToRay(Vector3(pointer.x, pointer.y, 0)).direction, hit,
                             100.0f) &&
            hit.collider && IsDescendant(hit.collider->transform(), model)) {
            dragging_ = true;
            lastPointer_ = pointer;
        } else {
            dragging_ = false;
        }
    }
    if (dragging_ && !down) {
        // The model follows the finger or the mouse: a drag to the right turns it left.
        const float dx = pointer.x - lastPointer_.x;
        // Each pixel is worth half a degree, so a move of 40 pixels to the right turns the model
        // by -20 degrees. lastPointer_ is renewed every frame, which makes dx the movement since
        // the last frame and not since the press.
        if (dx != 0.0f) model->Rotate(Vector3(0, -dx * 0.5f, 0));
        lastPointer_ = pointer;
    }
    if (up && dragging_) {
        // The side of the screen where the drag ends, not the direction of the drag, sets the
        // later automatic turning: on a width of 1920, a release at 600 gives 1 and one at 1200
        // gives -1.
        rotateDir = pointer.x < static_cast<float>(Screen::width) * 0.5f ? 1.0f : -1.0f;
        dragging_ = false;
    }
}

void MenuManager::LerpStats() {
    MenuVehicle* v = ShownVehicle();
    if (!v) return;
    // Each frame closes a share of the remaining gap, so the bars start fast and settle slowly.
    // With a frame of 0.02 s the share is 0.06, and a bar at 0.5 heading for 0.8 moves to 0.518.
    // The limit of 1 keeps a frame longer than a third of a second from overshooting.
    const float t = std::min(1.0f, Time::deltaTime * 3.0f);
    auto lerp = [t](const Ref<ui::Image>& bar, float target) {
        if (ui::Image* img = bar.Get())
            img->fillAmount += (std::clamp(target, 0.0f, 1.0f) - img->fillAmount) * t;
    };
    lerp(speedBar, v->speed);
    lerp(accelerationBar, v->acceleration);
    lerp(handlingBar, v->handling);
    lerp(brakingBar, v->braking);
}

// ---- Race set-up ---------------------------------------------------------------------------

bool MenuManager::ModeOffered(const race::RaceMode& mode) {
    MenuVehicle* v = ShownVehicle();
    return !mode.ScoresDrifts() || (v && v->canDrift);
}

std::string MenuManager::ModeLine(const MenuTrack& track, const race::RaceMode& mode) {
    // The selector texts mark their line break with "/n": the mode's name, then what wins.
    const std::string text = mode.GarageSelectorText();
    const size_t mark = text.find("/n");
    const std::string name = text.substr(0, mark == std::string::npos ? text.size() : mark);
    std::string line = mark == std::string::npos ? "" : text.substr(mark + 2);
    MenuVehicle* v = ShownVehicle();
    if (mode.HasGhost() && v) {
        replay::GhostVehicle kept;
        line = replay::GhostStore::LoadInto(kept, track.sceneName, v->name) &&
                       kept.storedLapTime > 0.0f
                   ? "BEST LAP " + race::RaceManager::FormatTime(kept.storedLapTime) +
                         " (ITS GHOST RIDES)"
                   : "NO LAP KEPT YET: SET ONE";
    }
    auto trim = [](std::string s) {
        s.erase(0, s.find_first_not_of(' '));
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    };
    return trim(name) + "\n" + trim(line);
}

void MenuManager::AdjustRaceType(int val) {
    // One step to the next mode the shown vehicle can race; at either end it stays.
    const int step = val > 0 ? 1 : -1;
    for (int slot = raceTypeIndex + val; val != 0 && slot >= 1 && slot <= raceTypes; slot += step) {
        const race::RaceMode* mode = race::RaceModes::InGarageSlot(slot);
        if (!mode || !ModeOffered(*mode)) continue;
        raceTypeIndex = slot;
        if (MenuTrack* t = ShownTrack()) t->raceType = mode->Type();
        SetText(descriptionText, mode->GarageSelectorText());
        break;
    }
    if (MenuTrack* t = ShownTrack()) StoreTrackSettings(*t);
    UpdateUI();
}

void MenuManager::AdjustLaps(int val) {
    if (MenuTrack* t = ShownTrack()) t->laps = std::clamp(t->laps + val, 1, 1000);
    if (MenuTrack* t = ShownTrack()) StoreTrackSettings(*t);
    UpdateUI();
}

void MenuManager::AdjustAiCount(int val) {
    if (MenuTrack* t = ShownTrack()) t->aiCount = std::clamp(t->aiCount + val, 0, maxOpponents);
    if (MenuTrack* t = ShownTrack()) StoreTrackSettings(*t);
    UpdateUI();
}

void MenuManager::AdjustAiDifficulty(int val) {
    MenuTrack* t = ShownTrack();
    // From the shown track's own difficulty: each track keeps its own.
    if (t) aiDiffIndex = static_cast<int>(t->aiDifficulty) + 1;
    aiDiffIndex = std::clamp(aiDiffIndex + val, 1, 4);
    if (t) {
        t->aiDifficulty = static_cast<MenuAiDifficulty>(aiDiffIndex - 1);
        StoreTrackSettings(*t);
    }
    UpdateUI();
}

void MenuManager::SetDescription() {
    if (const race::RaceMode* mode = race::RaceModes::Named(Prefs::GetString(data::kRaceType)))
        if (*mode->GarageDescription()) SetText(descriptionText, mode->GarageDescription());
}

void MenuManager::PlayLevel(int level) {
    MenuVehicle* v = ShownVehicle();
    if (!v || loading_) return;
    const flow::LevelInfo& info = flow::LevelTable::Get(level);
    data::Session::levelNo = std::clamp(level, 0, flow::LevelTable::kLevels - 1);
    data::Session::careerRace = true;
    // The level's sky for this race only: the player's own choice stays stored.
    daynighttime = info.night ? 1 : 0;
    StartRace(*v, info.track, info.mode, info.difficulty,
              std::clamp(info.opponents, 0, maxOpponents), info.laps);
}

void MenuManager::Play() {
    MenuVehicle* v = ShownVehicle();
    MenuTrack* t = ShownTrack();
    if (!v || !t) {
        Log::Error("The garage has no vehicle or no track to race with!");
        return;
    }
    if (loading_) return;
    // A quick race: the track's own rewards, no career level.
    data::Session::careerRace = false;
    daynighttime = Prefs::GetInt(data::kDayNight, 0) != 0 ? 1 : 0;
    // A time trial is ridden alone, against the ghost.
    const race::RaceMode& mode = race::RaceModes::Of(t->raceType);
    StartRace(*v, t->sceneName, mode.Name(), MenuAiDifficultyText(t->aiDifficulty),
              mode.HasGhost() ? 0 : t->aiCount, t->laps);
}

void MenuManager::StartRace(const MenuVehicle& v, const std::string& scene, const std::string& mode,
                            const std::string& difficulty, int opponents, int laps) {
    state = State::Loading;
    Prefs::SetString(data::kPlayerVehicle, v.resourceName);
    Prefs::SetString(data::kRaceType, mode);
    Prefs::SetString(data::kAiDifficulty, difficulty);
    Prefs::SetInt(data::kOpponents, opponents);
    Prefs::SetInt(data::kLaps, laps);
    SetDescription();
    UpdateUI();
    loading_ = true;
    StartCoroutine(LoadScene(scene));
    ads::RaceLoading();
}

Routine MenuManager::LoadScene(std::string sceneName) {
    auto async = SceneManager::LoadSceneAsync(sceneName);
    if (!async) {
        // The message naming the known scenes is already in the log.
        loading_ = false;
        data::Session::careerRace = false;
        state = State::TrackSelect;
        UpdateUI();
        co_return;
    }
    while (!async->isDone) {
        if (ui::Image* bar = loadingBar.Get()) bar->fillAmount = async->progress;
        co_await NextFrame();
    }
}

void MenuManager::DayTime() {
    daynighttime = 0;
    Prefs::SetInt(data::kDayNight, 0);
    SetShown(dayMarker.Get(), true);
    SetShown(nightMarker.Get(), false);
}

void MenuManager::NightTime() {
    daynighttime = 1;
    Prefs::SetInt(data::kDayNight, 1);
    SetShown(dayMarker.Get(), false);
    SetShown(nightMarker.Get(), true);
}

void MenuManager::HideBannerAd() {
    ads::HideBanner();
}

// ---- Settings ------------------------------------------------------------------------------

void MenuManager::SetGraphicsQuality(int level) {
    QualitySettings::SetQualityLevel(level, applyExpensiveGraphicChanges);
    // The level is read back from the engine, so what is stored is the level in effect even where
    // it differs from the one requested.
    Prefs::SetInt(data::kGraphicLevel, QualitySettings::GetQualityLevel());
}

void MenuManager::GetGrahicLevelFromDropdown() {
    if (Dropdown* d = graphicsDropdown.Get()) SetGraphicsQuality(d->value());
}

void MenuManager::SetMasterVolFromSlider() {
    Slider* s = volumeSlider.Get();
    if (!s) return;
    // Stored before SetVolume is called, as that call is handed no value. Without a sound manager
    // the listener gets the same limited volume directly.
    Prefs::SetFloat(data::kMasterVolume, std::clamp(s->value(), 0.0f, 1.0f));
    if (auto* sound = audio::SoundManager::instance.Get())
        sound->SetVolume();
    else
        AudioListener::SetVolume(std::clamp(s->value(), 0.0f, 1.0f));
}

void MenuManager::SetPlayerNameFromInputField() {
    if (InputField* f = nameField.Get()) Prefs::SetString(data::kPlayerName, f->text());
}

void MenuManager::SetSpeedUnitFromDropdown() {
    if (Dropdown* d = speedUnitDropdown.Get())
        Prefs::SetInt(data::kSpeedUnit, d->value() == 0 ? 0 : 1);
}

void MenuManager::ShowControlChoice(data::ControlChoice choice) {
    using data::ControlChoice;
    if (Toggle* t = keysToggle.Get()) t->SetIsOnWithoutNotify(choice == ControlChoice::Keys);
    if (Toggle* t = touchToggle.Get()) t->SetIsOnWithoutNotify(choice == ControlChoice::Touch);
    if (Toggle* t = tiltToggle.Get()) t->SetIsOnWithoutNotify(choice == ControlChoice::Tilt);
    if (Toggle* t = autoAccelToggle.Get())
        t->SetIsOnWithoutNotify(choice == ControlChoice::AutoAccelerate);
}

void MenuManager::ToggleKeysControl(bool) {
    ShowControlChoice(data::ControlChoice::Keys);
    data::StoreControlChoice(data::ControlChoice::Keys);
}

void MenuManager::ToggleTouchControl(bool) {
    ShowControlChoice(data::ControlChoice::Touch);
    data::StoreControlChoice(data::ControlChoice::Touch);
}

void MenuManager::ToggleTiltControl(bool) {
    ShowControlChoice(data::ControlChoice::Tilt);
    data::StoreControlChoice(data::ControlChoice::Tilt);
}

void MenuManager::ToggleAutoAccel(bool) {
    ShowControlChoice(data::ControlChoice::AutoAccelerate);
    data::StoreControlChoice(data::ControlChoice::AutoAccelerate);
}

void MenuManager::SetLevelFromSlider(const Ref<Slider>& slider, const char* key) {
    Slider* s = slider.Get();
    if (!s) return;
    Prefs::SetFloat(key, std::clamp(s->value(), s->minValue, s->maxValue));
    if (auto* sound = audio::SoundManager::instance.Get()) sound->ApplyLevels();
}

}  // namespace garage
