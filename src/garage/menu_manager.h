#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_reward_receiver.h"
#include "data/control_choice.h"
#include "data/session.h"
#include "engine/core/core.h"
#include "garage/menu_types.h"

namespace engine::ui {
class Button;
class Dropdown;
class Image;
class InputField;
class Slider;
class Text;
class Toggle;
}  // namespace engine::ui

namespace race {
class RaceMode;
}

namespace garage {

/// The garage menu: one vehicle on a turntable with its stat bars, the pages of the menu, the
/// race settings of a track, the settings of the game, purchases, looks and upgrades, and the
/// start of a race (it stores the race preferences and loads the track in the background).
class MenuManager : public engine::Component, public ::ads::AdRewardReceiver {
    ENGINE_COMPONENT(MenuManager)
  public:
    static inline engine::Ref<MenuManager> instance;

    // Designer lists.
    std::vector<MenuVehicle> menuVehicles;
    std::vector<MenuTrack> menuTracks;
    MenuLinks links;
    std::vector<VisualUpgrade> bodyColors, rims;
    /// Prices of wheel sets 0..4 (entry 0, the standard set, is free).
    std::vector<int> RimPrices{0, 1500, 3000, 4500, 6000};

    // Configuration and state.
    State state = State::Main;
    State previousState = State::Main;
    int vehicleIndex = 0, prevVehicleIndex = 0;
    int trackIndex = 0;
    int raceTypeIndex = 1;
    /// The number of garage slots of the modes (set when the menu wakes).
    int raceTypes = 8;
    int aiDiffIndex = 1;
    int maxOpponents = 5;
    bool autoRotateVehicles = true;
    bool rotateVehicleByDrag = true;
    /// Turntable speed, degrees per second.
    float rotateSpeed = 5.0f;
    float rotateDir = 1.0f;
    bool applyExpensiveGraphicChanges = false;
    /// 0 day, 1 night; read by the race scene's environment chooser.
    static inline int& daynighttime = data::Session::daynighttime;
    /// Kind of pending video reward (1: currency).
    static inline int rewardType = 0;

    // Pages and their controls (each may be absent).
    engine::Ref<engine::GameObject> mainPanel, vehicleSelectPanel, trackSelectPanel, customizePanel,
        settingsPanel, loadingPanel, quitPanel;
    engine::Ref<engine::ui::Text> currencyText, itemPrice, pageTitle, vehicleName, descriptionText;
    /// The track page's line about the chosen mode (the loading page has `descriptionText`).
    engine::Ref<engine::ui::Text> modeDescription;
    engine::Ref<engine::ui::Text> trackName, trackInfo, raceTypeText, lapsText, opponentsText,
        difficultyText;
    /// The plate under the vehicle (name and price), shown on the vehicle page.
    engine::Ref<engine::GameObject> namePlate;
    /// The cart's total beside the cart image.
    engine::Ref<engine::ui::Text> cartPrice;
    engine::Ref<engine::GameObject> lockImage, cartImage, nextArrow, previousArrow, vehicleStats;
    engine::Ref<engine::GameObject> selectButton, customizeButton, buyButton, raceButton,
        trackBuyButton, trackLock;
    engine::Ref<engine::ui::Image> loadingBar;
    /// The shown track's outline on the track page.
    engine::Ref<engine::ui::Image> trackOutline;
    engine::Ref<engine::ui::Image> speedBar, accelerationBar, handlingBar, brakingBar;
    engine::Ref<engine::GameObject> dayMarker, nightMarker;
    // Settings controls.
    engine::Ref<engine::ui::Slider> volumeSlider;
    /// The music and effects levels (0..1) and the tilt's sensitivity (0.5..2).
    engine::Ref<engine::ui::Slider> musicSlider, effectsSlider, tiltSlider;
    engine::Ref<engine::ui::InputField> nameField;
    engine::Ref<engine::ui::Dropdown> graphicsDropdown, speedUnitDropdown;
    engine::Ref<engine::ui::Toggle> keysToggle, touchToggle, tiltToggle, autoAccelToggle;

    // Purchases and looks.
    int selectedColorID = -1, selectedRimID = -1;
    int bodyColPrice = 0, rimPrice = 0, incartCr = 0;
    std::optional<engine::Color> lastColTex, lastRimTex;
    std::vector<engine::Ref<engine::GameObject>> selectRimButtons, buyButtons, selectedImg;
    std::vector<engine::Ref<engine::ui::Text>> priceTxt;
    engine::Ref<engine::GameObject> promptPanel, notEnoughMoneyPanel, colorsPanel, apply, buy;
    /// The daily reward's panel and its line.
    engine::Ref<engine::GameObject> dailyRewardPanel;
    engine::Ref<engine::ui::Text> dailyRewardText;
    engine::Ref<engine::ui::Text> promptTitle, promptText;
    /// The not-enough-currency panel's line: the item, its price and the player's currency.
    engine::Ref<engine::ui::Text> notEnoughText;
    /// Says what an upgrade needs while the shown vehicle is locked.
    engine::Ref<engine::ui::Text> upgradeInfo;
    /// The stat upgrades' buttons and prices: shown only for a vehicle the player owns.
    std::vector<engine::Ref<engine::GameObject>> upgradeControls;
    engine::Ref<engine::ui::Button> accept, cancel;

    // Hooks.
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Pages.
    void VehicleSelect();
    void TrackSelect();
    void Customize();
    void Settings();
    void GotoGarage();
    void NextArrow();
    void PreviousArrow();
    void ChooseVehicle();
    void Back();
    void QuitGame();
    void Quit();
    /// The main page's links: each opens its address in the browser, or says there is none.
    void RateGame();
    void MoreGames();
    void PrivacyPolicy();
    void ShareGame();
    /// Opens `url` for the control called `label`; without a window the address is logged.
    void OpenLink(const std::string& label, const std::string& url);
    void UpdateUI();
    void CycleVehicles();
    void CycleTracks();

    // Race set-up.
    void AdjustRaceType(int val);
    void AdjustLaps(int val);
    void AdjustAiCount(int val);
    void AdjustAiDifficulty(int val);
    void SetDescription();
    /// Stores the race preferences of the shown vehicle and track and loads the track.
    void Play();
    /// Starts a career level's race with the shown vehicle on the level's own track (locked or
    /// not), mode, laps, field, difficulty and sky; the track page's settings stay the player's.
    void PlayLevel(int level);
    void DayTime();
    void NightTime();
    void HideBannerAd();

    // Settings.
    void SetMasterVolFromSlider();
    void SetPlayerNameFromInputField();
    void GetGrahicLevelFromDropdown();
    void SetGraphicsQuality(int level);
    void SetSpeedUnitFromDropdown();
    void ToggleKeysControl(bool on);
    void ToggleTouchControl(bool on);
    void ToggleTiltControl(bool on);
    void ToggleAutoAccel(bool on);
    /// Stores a slider's value under `key` and lets the sound follow.
    void SetLevelFromSlider(const engine::Ref<engine::ui::Slider>& slider, const char* key);

    // Purchases, looks and upgrades.
    void Buy();
    void AcceptPrompt();
    void ClosePromptPanel();
    void CreatePromptPanel(const std::string& title, const std::string& prompt);
    /// Every purchase goes this way: with enough currency the prompt asks "Buy <item> for
    /// <price>?" and OK runs `pay` (false when the payment did not go through); without, the
    /// not-enough-currency panel names the item and offers a video.
    void ConfirmPurchase(const std::string& item, int price, std::function<bool()> pay,
                         std::function<void()> onCancel = {});
    /// Opens the not-enough-currency panel for `item` at `price`.
    void ShowNotEnoughCurrency(const std::string& item, int price);
    /// What a stat upgrade step does in the race, e.g. "+4% top speed".
    static std::string UpgradeEffect(const char* key);
    void BuyRim(int i);
    void SelecctTyreRim(int i);
    void ChangeWheels(int i);
    void SelectColor(int c);
    void SelectRim(int r);
    void ApplyCustomizationChanges();
    void RevertCustomizationChanges();
    void ApplyColorCustomization(int bodyCol, int tovehicleIndex);
    void ApplyRimCustomization(int rimIndex, int tovehicleIndex);
    void CheckForUnlockedVehiclesAndTracks();
    void LoadCustomizations();
    void CheckForUnlockedCustomizations();
    void UpgradeTopSpeed();
    void UpgradeAcceleration();
    void UpgradeHandling();
    void UpgradeBraking();
    void WatchVideo();
    /// Either close control of the daily-reward panel: closes it, then the ads' moment.
    void CloseDailyReward();
    void SkipVideoPanal();
    /// The rewarded video's payment: a random 500..1999.
    void Complete() override;
    void AddCurrency(int i);

    /// True when the shown vehicle can race `mode` (a drift race needs a vehicle that drifts).
    bool ModeOffered(const race::RaceMode& mode);
    /// The track page's line about the chosen mode; a time trial's names the best lap kept.
    std::string ModeLine(const MenuTrack& track, const race::RaceMode& mode);
    /// The shown vehicle and track (null when the lists are empty).
    MenuVehicle* ShownVehicle();
    MenuTrack* ShownTrack();
    /// True while the turntable is being turned by a drag.
    bool dragging() const { return dragging_; }

  private:
    void ShowControlChoice(data::ControlChoice choice);
    void LoadValues();
    /// The player's own settings of each track, as last left on the track page.
    void LoadTrackSettings();
    void StoreTrackSettings(const MenuTrack& track);
    void RotateVehicle();
    void LerpStats();
    void ButtonSFX();
    void PrepareWheelSets();
    void RefreshCurrencyText();
    void SetShown(engine::GameObject* go, bool shown);
    void SetText(const engine::Ref<engine::ui::Text>& text, const std::string& value);
    /// Applies a stored upgrade level to the shown vehicle's stat of that name.
    void Upgrade(const char* key, float MenuVehicle::*stat, int price, bool inclusiveBound);
    engine::Routine LoadScene(std::string sceneName);
    /// Stores the race preferences and starts loading `scene`.
    void StartRace(const MenuVehicle& v, const std::string& scene, const std::string& mode,
                   const std::string& difficulty, int opponents, int laps);
    /// The stored upgrade of a stat key for vehicle index i (0 when none).
    static float StoredUpgrade(const char* key, int vehicle);

    /// The purchase the open prompt confirms, and what its cancel undoes.
    std::function<bool()> pendingPurchase_;
    std::function<void()> pendingCancel_;
    bool dragging_ = false;
    bool loading_ = false;
    engine::Vector2 lastPointer_{0.0f};
};

}  // namespace garage
