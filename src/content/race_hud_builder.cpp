#include "content/race_hud_builder.h"

#include <functional>
#include <string>

#include "ads/show_ads.h"
#include "content/race_sounds.h"
#include "engine/core/core.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/text/text_mesh.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_style.h"
#include "cameras/camera_manager.h"
#include "race/race_manager.h"
#include "replay/replay_manager.h"
#include "ui/pause_settings.h"
#include "ui/race_screen_keys.h"
#include "ui/race_ui.h"
#include "ui/racer_name.h"
#include "ui/racer_pointer.h"
#include "ui/text_alpha.h"

namespace content {

using namespace engine;
using engine::ui::Button;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;
using engine::ui::UiStyle;
namespace build = engine::ui::build;

namespace {

using build::Card;

// The three medal colours serve both the targets of the drift panel and the medals of the results,
// so a change here keeps the two screens in step. Gold also colours the currency line of the
// rewards.
const Color kGold{1.0f, 0.78f, 0.15f, 1.0f};
const Color kSilver{0.78f, 0.8f, 0.86f, 1.0f};
const Color kBronze{0.8f, 0.5f, 0.25f, 1.0f};
const Color kRed{0.86f, 0.12f, 0.1f, 0.92f};
// Black at 55 % opacity, so the race stays visible behind the card of a Screen panel.
const Color kDim{0.0f, 0.0f, 0.0f, 0.55f};

/// An empty element covering its parent.
GameObject* Layer(Transform* parent, const std::string& name) {
    GameObject* go = GameObject::Create(name, parent);
    build::Rect(go)->Stretch();
    return go;
}

/// A rounded box at a fixed place of its parent.
Text* Label(Transform* parent, const std::string& name, const std::string& text, int size,
            Vector2 anchor, Vector2 position, Vector2 box, TextAnchor align,
            const Color& color = UiStyle::Default().text, bool bold = true) {
    // The helper only needs the text, size and alignment; the place in the parent, the colour and
    // the font are set afterwards, so every label of the race interface gets them from the
    // arguments here.
    Text* t = build::Label(parent, name, text, size, box, align);
    t->GetComponent<RectTransform>()->Place(anchor, position, box);
    t->color = color;
    // Without wrapping a long racer or vehicle name stays on one line instead of breaking into a
    // second one that the fixed row heights have no room for.
    t->wrap = false;
    t->font = bold ? UiStyle::Default().boldFont : UiStyle::Default().regularFont;
    return t;
}

// Goes through one place so that each button of these screens gets the click sound along with its
// action. The sound is attached before the action's listener is added.
Button* ActionButton(Transform* parent, const std::string& name, const std::string& label,
                     Vector2 anchor, Vector2 position, Vector2 size, std::function<void()> fn) {
    Button* b = build::PushButton(parent, name, label, size);
    b->GetComponent<RectTransform>()->Place(anchor, position, size);
    AddClickSound(b);
    b->onClick.AddListener(std::move(fn));
    return b;
}

/// A click that calls `action` on the scene's replay, when there is one.
template <class Action>
std::function<void()> OnReplay(Action action) {
    // The replay manager is looked up when the button is clicked, not when it is built, so the
    // interface can be made before a manager exists. std::invoke accepts both forms used below: a
    // pointer to a member function such as &ReplayManager::ViewReplay, and a lambda taking a
    // ReplayManager&.
    return [action] {
        if (replay::ReplayManager* r = replay::ReplayManager::instance.Get())
            std::invoke(action, *r);
    };
}

/// A dimmed full-screen panel with a centred card; returns the card's transform.
Transform* Screen(Transform* canvas, const std::string& name, Vector2 cardSize,
                  GameObject** panelOut) {
    // Two objects come out of this: the full-screen panel, which the caller stores in RaceUI as
    // the thing to show or hide, and the card, under which the caller puts its content. panelOut
    // is written without a check and must not be null.
    GameObject* panel = Layer(canvas, name);
    panel->AddComponent<Image>()->color = kDim;
    Image* card = Card(panel->transform(), "Card", Vector2(0.5f), Vector2(0.0f), cardSize,
                       UiStyle::Default().panel);
    *panelOut = panel;
    return card->transform();
}

/// One table row: a dark strip with the given columns (name, x from the left, width).
struct Column {
    // Doubles as the name of the created object and as the key by which TableRow picks the field
    // of RacerInfoUI, so renaming a column here without changing TableRow leaves that field unset.
    const char* name;
    float x;
    float width;
    TextAnchor align;
};

hud::RacerInfoUI TableRow(Transform* parent, const std::string& name, float y, float width,
                          float height, const std::vector<Column>& columns, int fontSize,
                          const Color& strip) {
    Image* row =
        Card(parent, name, Vector2(0.5f, 1.0f), Vector2(0.0f, y), Vector2(width, height), strip);
    hud::RacerInfoUI info;
    for (const Column& c : columns) {
        Text* t = Label(row->transform(), c.name, "", fontSize, Vector2(0.0f, 0.5f),
                        Vector2(c.x, 0.0f), Vector2(c.width, height), c.align,
                        UiStyle::Default().text, std::string(c.name) == "Position");
        const std::string n = c.name;
        if (n == "Position") info.position = t;
        if (n == "Name") info.name = t;
        if (n == "Vehicle") info.vehicleName = t;
        if (n == "BestLap") info.bestLapTime = t;
        if (n == "Total") info.totalTime = t;
        if (n == "Gap") info.gap = t;
        if (n == "Prize") info.prize = t;
    }
    return info;
}

// Fills the panel seen while driving. All of it hangs under RacePanel, so hiding that one object
// hides every group at once, while racingUI, vehicleUI and driftUI hold the single texts and
// images to be updated.
void BuildHud(hud::RaceUI& ui, Transform* canvas) {
    const UiStyle& style = UiStyle::Default();
    GameObject* panel = Layer(canvas, "RacePanel");
    ui.racePanel = panel;
    Transform* p = panel->transform();

    // Position and lap: the two figures read first, big at the top left.
    Image* place = Card(p, "PositionCard", Vector2(0.0f, 1.0f), Vector2(30.0f, -30.0f),
                        Vector2(400.0f, 190.0f), style.panel);
    ui.racingUI.rank =
        Label(place->transform(), "Rank", "", 78, Vector2(0.0f, 1.0f), Vector2(28.0f, -14.0f),
              Vector2(360.0f, 96.0f), TextAnchor::MiddleLeft, style.accent);
    ui.racingUI.lap = Label(place->transform(), "Lap", "", 48, Vector2(0.0f, 0.0f),
                            Vector2(28.0f, 16.0f), Vector2(360.0f, 64.0f), TextAnchor::MiddleLeft);

    Image* times = Card(p, "TimesCard", Vector2(1.0f, 1.0f), Vector2(-30.0f, -30.0f),
                        Vector2(470.0f, 226.0f), style.panel);
    // The names and the field addresses are parallel arrays and must keep the same order; the loop
    // writes each new label straight into the field its pointer refers to. Lines are 50 apart: the
    // first starts at -14 and the fourth at -14 - 150 = -164, ending at -214 inside the 226 high
    // card. Only the current lap is bold and in full colour.
    const char* timeNames[] = {"CurrentLapTime", "PreviousLapTime", "BestLapTime", "TotalTime"};
    Ref<Text>* timeRefs[] = {&ui.racingUI.currentLapTime, &ui.racingUI.previousLapTime,
                             &ui.racingUI.bestLapTime, &ui.racingUI.totalTime};
    for (int i = 0; i < 4; ++i)
        *timeRefs[i] = Label(times->transform(), timeNames[i], "", 38, Vector2(0.0f, 1.0f),
                             Vector2(26.0f, -14.0f - 50.0f * i), Vector2(420.0f, 50.0f),
                             TextAnchor::MiddleLeft, i == 0 ? style.text : style.textDim, i == 0);

    // Live standings under the position card; rows show once the racers are known.
    GameObject* standings = GameObject::Create("Standings", p);
    // The offset of -240 is the position card's own -30, less its height of 190, less a gap of 20.
    // The height of 8 * 50 matches the eight rows of the loop below, so a change of row count or
    // spacing belongs in both.
    build::Rect(standings)->Place(Vector2(0.0f, 1.0f), Vector2(30.0f, -240.0f),
                                  Vector2(360.0f, 8 * 50.0f));
    // Rows are 46 high at a step of 50, which leaves 4 between them; row 1 sits at 0 and row 8 at
    // -350. They are pushed in order from the top, so the index in inRaceStandings is the line on
    // the screen.
    for (int i = 0; i < 8; ++i) {
        Image* row = Card(standings->transform(), "Row" + std::to_string(i + 1),
                          Vector2(0.0f, 1.0f), Vector2(0.0f, -50.0f * i), Vector2(360.0f, 46.0f),
                          Color(0.07f, 0.09f, 0.13f, 0.72f));
        hud::RacerInfoUI info;
        info.position =
            Label(row->transform(), "Position", "", 32, Vector2(0.0f, 0.5f), Vector2(12.0f, 0.0f),
                  Vector2(44.0f, 46.0f), TextAnchor::MiddleCenter);
        info.name =
            Label(row->transform(), "Name", "", 30, Vector2(0.0f, 0.5f), Vector2(66.0f, 0.0f),
                  Vector2(286.0f, 46.0f), TextAnchor::MiddleLeft, style.text, false);
        ui.racingUI.inRaceStandings.push_back(info);
    }

    ui.racingUI.raceInfo = Label(p, "RaceInfo", "", 58, Vector2(0.5f, 1.0f), Vector2(0.0f, -150.0f),
                                 Vector2(1100.0f, 80.0f), TextAnchor::MiddleCenter);
    ui.racingUI.countdown = Label(p, "Countdown", "", 230, Vector2(0.5f), Vector2(0.0f, 140.0f),
                                  Vector2(800.0f, 280.0f), TextAnchor::MiddleCenter, style.accent);

    Image* wrongImage = Card(p, "WrongwayImage", Vector2(0.5f), Vector2(0.0f, -60.0f),
                             Vector2(600.0f, 130.0f), kRed);
    // Only the image component is switched off; its object stays active. The text needs no such
    // step, as it starts empty.
    wrongImage->SetEnabled(false);
    ui.racingUI.wrongwayImage = wrongImage;
    // A sibling of the red card with the same place and size, not a child of it. Being created
    // later, it is drawn on top, and hiding the image does not hide the text.
    Text* wrongText = Label(p, "WrongwayText", "", 76, Vector2(0.5f), Vector2(0.0f, -60.0f),
                            Vector2(600.0f, 130.0f), TextAnchor::MiddleCenter);
    wrongText->gameObject()->AddComponent<hud::TextAlpha>();
    ui.racingUI.wrongwayText = wrongText;

    // Speedometer: a dark dial with the needle turning about its centre, speed and gear in it,
    // the nitro bar under it.
    Image* dial = Card(p, "Speedometer", Vector2(1.0f, 0.0f), Vector2(-40.0f, 96.0f),
                       Vector2(360.0f, 360.0f), style.panel);
    // Swapping the sprite turns the rounded card into a disc. Simple draws that sprite once over
    // the whole box, and the box is square (360 by 360), so the disc stays round.
    dial->sprite = UiStyle::DiscSprite();
    dial->type = engine::ui::ImageType::Simple;
    Transform* d = dial->transform();
    // The parts of the dial are stacked by creation order: scale, face, needle, hub, then the
    // texts. The face of 300 covers the middle of the 330 disc and leaves a rim of (330 - 300) / 2
    // = 15 as the visible scale.
    Image* ring = build::Box(d, "Scale", Vector2(330.0f), style.accentDark);
    ring->sprite = UiStyle::DiscSprite();
    ring->type = engine::ui::ImageType::Filled;
    ring->fillMethod = engine::ui::FillMethod::Radial360;
    ring->fillOrigin = engine::ui::FillOrigin::RadialBottom;
    ring->fillAmount = 240.0f / 360.0f;
    ring->fillClockwise = true;
    // The scale sweeps 240° from lower left over the top to lower right: start the fill 60°
    // past the bottom.
    ring->transform()->SetLocalEulerAngles(Vector3(0.0f, 0.0f, -60.0f));
    Image* face = build::Box(d, "Face", Vector2(300.0f), style.panel);
    face->sprite = UiStyle::DiscSprite();
    GameObject* needle = GameObject::Create("Needle", d);
    RectTransform* nrt = build::Rect(needle);
    // Both anchors at the centre of the dial and the pivot at the middle of the needle's right end
    // put the turning point on the dial's centre. Unrotated, the needle points left. With equal
    // anchors sizeDelta is the plain size, and its length of 150 is the radius of the face.
    nrt->anchorMin = nrt->anchorMax = Vector2(0.5f);
    nrt->pivot = Vector2(1.0f, 0.5f);
    nrt->sizeDelta = Vector2(150.0f, 12.0f);
    needle->AddComponent<Image>()->color = style.accent;
    ui.vehicleUI.needle = nrt;
    // Created after the needle so that it covers the end the needle turns on.
    Image* hub = build::Box(d, "Hub", Vector2(40.0f), style.accent);
    hub->sprite = UiStyle::DiscSprite();
    ui.vehicleUI.currentSpeed = Label(d, "Speed", "", 58, Vector2(0.5f, 0.0f), Vector2(0.0f, 30.0f),
                                      Vector2(320.0f, 70.0f), TextAnchor::MiddleCenter);
    // The gear sits below the hub, in the gap of the scale the needle never sweeps.
    Label(d, "GearCaption", "GEAR", 22, Vector2(0.5f, 0.0f), Vector2(-40.0f, 108.0f),
          Vector2(90.0f, 40.0f), TextAnchor::MiddleRight, style.textDim, false);
    ui.vehicleUI.currentGear = Label(d, "Gear", "", 42, Vector2(0.5f, 0.0f), Vector2(44.0f, 104.0f),
                                     Vector2(60.0f, 48.0f), TextAnchor::MiddleLeft, style.accent);
    Image* nitro =
        build::FillBar(p, "NitroBar", Vector2(360.0f, 40.0f), Color(0.2f, 0.7f, 1.0f, 1.0f));
    // FillBar returns the part that fills, so the place is given to its parent, the frame around
    // it. Placing the fill itself would move it within the frame. The top of the bar at 36 + 40 =
    // 76 stays 20 below the dial, which starts at 96.
    nitro->GetComponent<RectTransform>()->parentRect()->Place(
        Vector2(1.0f, 0.0f), Vector2(-40.0f, 36.0f), Vector2(360.0f, 40.0f));
    ui.vehicleUI.nitroBar = nitro;
    // The caption rides on the gauge, so both hide for a vehicle without nitro.
    Label(nitro->GetComponent<RectTransform>()->parentRect()->transform(), "NitroCaption", "NITRO",
          26, Vector2(0.0f, 0.0f), Vector2(-130.0f, 0.0f), Vector2(120.0f, 40.0f),
          TextAnchor::MiddleRight, style.textDim);

    // The lambda holds a Ref and tests it on each click, so a press after the interface has gone
    // does nothing. The other screens' buttons follow the same pattern.
    ActionButton(p, "PauseButton", "II", Vector2(0.5f, 1.0f), Vector2(0.0f, -24.0f),
                 Vector2(110.0f, 90.0f), [ref = Ref<hud::RaceUI>(&ui)] {
                     if (ref) ref->PauseResume();
                 });

    // Drift races: points, the running drift and the medal targets under the top middle.
    GameObject* drift = GameObject::Create("DriftPanel", p);
    build::Rect(drift)->Place(Vector2(0.5f, 1.0f), Vector2(0.0f, -130.0f), Vector2(700.0f, 330.0f));
    ui.driftUI.driftPanel = drift;
    Transform* dp = drift->transform();
    ui.driftUI.totalDriftPoints =
        Label(dp, "TotalDriftPoints", "", 64, Vector2(0.5f, 1.0f), Vector2(0.0f, 0.0f),
              Vector2(700.0f, 80.0f), TextAnchor::MiddleCenter);
    ui.driftUI.currentDriftPoints =
        Label(dp, "CurrentDriftPoints", "", 46, Vector2(0.5f, 1.0f), Vector2(-80.0f, -84.0f),
              Vector2(420.0f, 60.0f), TextAnchor::MiddleRight, style.good);
    ui.driftUI.driftMultiplier =
        Label(dp, "DriftMultiplier", "", 46, Vector2(0.5f, 1.0f), Vector2(220.0f, -84.0f),
              Vector2(200.0f, 60.0f), TextAnchor::MiddleLeft, style.accent);
    ui.driftUI.driftStatus =
        Label(dp, "DriftStatus", "", 44, Vector2(0.5f, 1.0f), Vector2(0.0f, -150.0f),
              Vector2(700.0f, 60.0f), TextAnchor::MiddleCenter);
    const Color medals[] = {kGold, kSilver, kBronze};
    // Colours, field addresses and names are parallel arrays in the order gold, silver, bronze;
    // reordering one alone would put a target beside the wrong medal.
    Ref<Text>* targets[] = {&ui.driftUI.goldPoints, &ui.driftUI.silverPoints,
                            &ui.driftUI.bronzePoints};
    const char* targetNames[] = {"GoldPoints", "SilverPoints", "BronzePoints"};
    // The targets sit on a strip of their own, so they read over any road or sky.
    Card(dp, "MedalTargets", Vector2(0.5f, 1.0f), Vector2(0.0f, -218.0f), Vector2(720.0f, 66.0f),
         style.panel);
    for (int i = 0; i < 3; ++i) {
        // Targets are 230 apart around the middle. For gold x is -230, with the disc at -300 and
        // the text at -210; for silver x is 0, giving -70 and 20; for bronze x is 230, giving 160
        // and 250. The vertical offsets line up too: offset plus half the height is 251 for the
        // strip (218 + 33), the disc (234 + 17) and the text (226 + 25).
        const float x = -230.0f + 230.0f * i;
        Image* disc =
            build::Box(dp, std::string(targetNames[i]) + "Medal", Vector2(34.0f), medals[i]);
        disc->sprite = UiStyle::DiscSprite();
        disc->GetComponent<RectTransform>()->Place(Vector2(0.5f, 1.0f), Vector2(x - 70.0f, -234.0f),
                                                   Vector2(34.0f));
        *targets[i] =
            Label(dp, targetNames[i], "", 32, Vector2(0.5f, 1.0f), Vector2(x + 20.0f, -226.0f),
                  Vector2(150.0f, 50.0f), TextAnchor::MiddleLeft, medals[i]);
    }

    // Last: directly under the race panel, so it stays when the rest is hidden at the finish.
    ui.racingUI.finishedText =
        Label(p, "FinishedText", "", 120, Vector2(0.5f), Vector2(0.0f, 60.0f),
              Vector2(1600.0f, 170.0f), TextAnchor::MiddleCenter, style.accent);
}

// Lays out eight rows under the title, then the start button. Row i is at -130 - 74 * i, so the
// eighth is at -648 and ends at -712; the button's top is 28 + 96 = 124 above the bottom of the
// 880 high card, at -756, which leaves 44 free. A ninth row would run into the button.
void BuildGrid(hud::RaceUI& ui, Transform* canvas, Ref<race::RaceManager> race) {
    const UiStyle& style = UiStyle::Default();
    GameObject* panel = nullptr;
    Transform* card = Screen(canvas, "StartingGridPanel", Vector2(1100.0f, 880.0f), &panel);
    ui.startingGridPanel = panel;
    Label(card, "Title", "STARTING GRID", style.titleSize, Vector2(0.5f, 1.0f),
          Vector2(0.0f, -24.0f), Vector2(1000.0f, 90.0f), TextAnchor::MiddleCenter, style.accent);
    // Widths run 20 to 90, 110 to 590 and 610 to 990, leaving 20 between columns and staying
    // inside the 1020 wide strip.
    const std::vector<Column> columns = {{"Position", 20.0f, 70.0f, TextAnchor::MiddleCenter},
                                         {"Name", 110.0f, 480.0f, TextAnchor::MiddleLeft},
                                         {"Vehicle", 610.0f, 380.0f, TextAnchor::MiddleLeft}};
    for (int i = 0; i < 8; ++i)
        ui.startingGrid.push_back(TableRow(card, "GridRow" + std::to_string(i + 1),
                                           -130.0f - 74.0f * i, 1020.0f, 64.0f, columns, 36,
                                           style.panelLight));
    ActionButton(card, "StartButton", "START RACE", Vector2(0.5f, 0.0f), Vector2(0.0f, 28.0f),
                 Vector2(420.0f, 96.0f), [ref = Ref<hud::RaceUI>(&ui)] {
                     if (ref) ref->StartCountDown(1.0f);
                 });
}

void BuildPause(hud::RaceUI& ui, Transform* canvas) {
    const UiStyle& style = UiStyle::Default();
    GameObject* panel = nullptr;
    const Vector2 cardSize(1240.0f, 640.0f);
    Transform* card = Screen(canvas, "PausePanel", cardSize, &panel);
    // Left of the middle: the rectangle ad of the pause screen takes the top right corner.
    card->GetComponent<RectTransform>()->Place(Vector2(0.5f), Vector2(-300.0f, 0.0f), cardSize);
    ui.pausePanel = panel;
    // The pause screen carries the rectangle ad while it is open; it starts closed, so that
    // building it asks for nothing.
    panel->SetActive(false);
    panel->AddComponent<ads::ShowAds>();
    Label(card, "Title", "PAUSED", style.titleSize, Vector2(0.5f, 1.0f), Vector2(0.0f, -24.0f),
          Vector2(1100.0f, 100.0f), TextAnchor::MiddleCenter, style.accent);
    Ref<hud::RaceUI> ref(&ui);
    // The race's own controls down the left.
    ActionButton(card, "ResumeButton", "RESUME", Vector2(0.0f, 1.0f), Vector2(50.0f, -150.0f),
                 Vector2(380.0f, 100.0f), [ref] {
                     if (ref) ref->PauseResume();
                 });
    ActionButton(card, "RestartButton", "RESTART", Vector2(0.0f, 1.0f), Vector2(50.0f, -280.0f),
                 Vector2(380.0f, 100.0f), [ref] {
                     if (ref) ref->Restart();
                 });
    ActionButton(card, "ExitButton", "EXIT", Vector2(0.0f, 1.0f), Vector2(50.0f, -410.0f),
                 Vector2(380.0f, 100.0f), [ref] {
                     if (ref) ref->Exit();
                 });

    // The settings down the right: a caption, then "-" value "+" or a button that steps on.
    auto* settings = panel->AddComponent<hud::PauseSettings>();
    Ref<hud::PauseSettings> set(settings);
    Image* divider = Card(card, "Divider", Vector2(0.0f, 1.0f), Vector2(470.0f, -150.0f),
                          Vector2(4.0f, 440.0f), style.panelLight);
    divider->raycastTarget = false;
    float y = -150.0f;
    auto caption = [&](const std::string& name, const char* text) {
        Label(card, name + "Label", text, 30, Vector2(0.0f, 1.0f), Vector2(510.0f, y),
              Vector2(330.0f, 76.0f), TextAnchor::MiddleLeft, style.textDim);
    };
    auto stepper = [&](const std::string& name, const char* text,
                       Ref<Text> hud::PauseSettings::*value,
                       void (hud::PauseSettings::*step)(int)) {
        caption(name, text);
        ActionButton(card, name + "Down", "-", Vector2(0.0f, 1.0f), Vector2(850.0f, y - 4.0f),
                     Vector2(84.0f, 68.0f), [set, step] {
                         if (set) (set.Get()->*step)(-1);
                     });
        settings->*value =
            Label(card, name + "Value", "", 32, Vector2(0.0f, 1.0f), Vector2(940.0f, y),
                  Vector2(150.0f, 76.0f), TextAnchor::MiddleCenter, style.text);
        ActionButton(card, name + "Up", "+", Vector2(0.0f, 1.0f), Vector2(1096.0f, y - 4.0f),
                     Vector2(84.0f, 68.0f), [set, step] {
                         if (set) (set.Get()->*step)(1);
                     });
        y -= 88.0f;
    };
    auto cycler = [&](const std::string& name, const char* text,
                      Ref<Text> hud::PauseSettings::*value, void (hud::PauseSettings::*next)()) {
        caption(name, text);
        Button* b = ActionButton(card, name + "Button", "", Vector2(0.0f, 1.0f),
                                 Vector2(850.0f, y - 4.0f), Vector2(330.0f, 68.0f), [set, next] {
                                     if (set) (set.Get()->*next)();
                                 });
        settings->*value = b->GetComponentInChildren<Text>();
        y -= 88.0f;
    };
    stepper("Music", "MUSIC", &hud::PauseSettings::musicValue, &hud::PauseSettings::StepMusic);
    stepper("Effects", "EFFECTS", &hud::PauseSettings::effectsValue,
            &hud::PauseSettings::StepEffects);
    cycler("Camera", "CAMERA", &hud::PauseSettings::cameraValue, &hud::PauseSettings::NextCamera);
    cycler("Controls", "CONTROLS", &hud::PauseSettings::controlsValue,
           &hud::PauseSettings::NextControls);
    stepper("Tilt", "TILT SENSITIVITY", &hud::PauseSettings::tiltValue,
            &hud::PauseSettings::StepTilt);
}

// Title and reason start empty, so one panel can serve different causes of failure. The three
// buttons are 280 wide at a step of 300, which leaves 20 between them.
void BuildFail(hud::RaceUI& ui, Transform* canvas) {
    const UiStyle& style = UiStyle::Default();
    GameObject* panel = nullptr;
    Transform* card = Screen(canvas, "FailRacePanel", Vector2(960.0f, 540.0f), &panel);
    ui.failRacePanel = panel;
    ui.failTitle =
        Label(card, "FailTitle", "", 96, Vector2(0.5f, 1.0f), Vector2(0.0f, -40.0f),
              Vector2(900.0f, 120.0f), TextAnchor::MiddleCenter, Color(1.0f, 0.3f, 0.25f, 1.0f));
    ui.failReason = Label(card, "FailReason", "", style.bodySize + 4, Vector2(0.5f, 1.0f),
                          Vector2(0.0f, -180.0f), Vector2(900.0f, 80.0f), TextAnchor::MiddleCenter,
                          style.text, false);
    Ref<hud::RaceUI> ref(&ui);
    ActionButton(card, "RetryButton", "RETRY", Vector2(0.5f, 0.0f), Vector2(-300.0f, 50.0f),
                 Vector2(280.0f, 100.0f), [ref] {
                     if (ref) ref->RETRY();
                 });
    ActionButton(card, "ViewReplayButton", "VIEW REPLAY", Vector2(0.5f, 0.0f), Vector2(0.0f, 50.0f),
                 Vector2(280.0f, 100.0f), OnReplay(&replay::ReplayManager::ViewReplay));
    ActionButton(card, "HomeButton", "HOME", Vector2(0.5f, 0.0f), Vector2(300.0f, 50.0f),
                 Vector2(280.0f, 100.0f), [ref] {
                     if (ref) ref->GOTOHOME();
                 });
}

void BuildComplete(hud::RaceUI& ui, Transform* canvas, Ref<race::RaceManager> race) {
    const UiStyle& style = UiStyle::Default();
    GameObject* panel = nullptr;
    Transform* card = Screen(canvas, "RaceCompletePanel", Vector2(1560.0f, 1000.0f), &panel);
    ui.raceCompletePanel = panel;
    Label(card, "Title", "RACE RESULTS", style.titleSize, Vector2(0.5f, 1.0f),
          Vector2(0.0f, -20.0f), Vector2(1400.0f, 90.0f), TextAnchor::MiddleCenter, style.accent);

    GameObject* results = GameObject::Create("RaceResults", card);
    build::Rect(results)->Stretch();
    ui.raceResultsPanel = results;
    const std::vector<Column> columns = {{"Position", 16.0f, 70.0f, TextAnchor::MiddleCenter},
                                         {"Name", 100.0f, 340.0f, TextAnchor::MiddleLeft},
                                         {"Vehicle", 450.0f, 270.0f, TextAnchor::MiddleLeft},
                                         {"BestLap", 730.0f, 190.0f, TextAnchor::MiddleLeft},
                                         {"Total", 930.0f, 200.0f, TextAnchor::MiddleLeft},
                                         {"Gap", 1140.0f, 170.0f, TextAnchor::MiddleLeft},
                                         {"Prize", 1310.0f, 156.0f, TextAnchor::MiddleRight}};
    hud::RacerInfoUI header = TableRow(results->transform(), "Header", -118.0f, 1480.0f, 48.0f,
                                       columns, 28, Color(0.0f, 0.0f, 0.0f, 0.0f));
    const char* captions[] = {"#", "RACER", "VEHICLE", "BEST LAP", "TIME", "GAP", "PRIZE"};
    Ref<Text>* headerTexts[] = {&header.position,    &header.name,      &header.vehicleName,
                                &header.bestLapTime, &header.totalTime, &header.gap,
                                &header.prize};
    for (int i = 0; i < 7; ++i)
        if (Text* t = headerTexts[i]->Get()) {
            t->text = captions[i];
            t->color = style.textDim;
        }
    for (int i = 0; i < 8; ++i)
        ui.raceResults.push_back(TableRow(results->transform(), "ResultRow" + std::to_string(i + 1),
                                          -170.0f - 62.0f * i, 1480.0f, 56.0f, columns, 34,
                                          style.panelLight));

    GameObject* drift = GameObject::Create("DriftResults", card);
    build::Rect(drift)->Stretch();
    ui.driftResultsPanel = drift;
    Transform* dr = drift->transform();
    Ref<Text>* driftTexts[] = {&ui.driftResults.totalPoints, &ui.driftResults.driftRaceTime,
                               &ui.driftResults.bestDrift, &ui.driftResults.longestDrift};
    const char* driftNames[] = {"TotalPoints", "DriftRaceTime", "BestDrift", "LongestDrift"};
    for (int i = 0; i < 4; ++i)
        *driftTexts[i] = Label(dr, driftNames[i], "", i == 0 ? 60 : 44, Vector2(0.0f, 1.0f),
                               Vector2(120.0f, -150.0f - 90.0f * i), Vector2(900.0f, 80.0f),
                               TextAnchor::MiddleLeft, i == 0 ? style.accent : style.text, i == 0);
    const Color medals[] = {kGold, kSilver, kBronze};
    Ref<Image>* medalRefs[] = {&ui.driftResults.gold, &ui.driftResults.silver,
                               &ui.driftResults.bronze};
    const char* medalNames[] = {"GoldMedal", "SilverMedal", "BronzeMedal"};
    for (int i = 0; i < 3; ++i) {
        Image* m = build::Box(dr, medalNames[i], Vector2(260.0f), medals[i]);
        m->sprite = UiStyle::DiscSprite();
        m->GetComponent<RectTransform>()->Place(Vector2(1.0f, 1.0f), Vector2(-160.0f, -170.0f),
                                                Vector2(260.0f));
        m->gameObject()->SetActive(false);
        *medalRefs[i] = m;
    }

    Ref<Text>* rewardRefs[] = {&ui.rewardTexts.rewardCurrency, &ui.rewardTexts.rewardVehicle,
                               &ui.rewardTexts.rewardTrack};
    const char* rewardNames[] = {"RewardCurrency", "RewardVehicle", "RewardTrack"};
    for (int i = 0; i < 3; ++i)
        *rewardRefs[i] = Label(card, rewardNames[i], "", 36, Vector2(0.0f, 0.0f),
                               Vector2(60.0f, 250.0f - 48.0f * i), Vector2(1400.0f, 48.0f),
                               TextAnchor::MiddleLeft, i == 0 ? kGold : style.good);

    Ref<hud::RaceUI> ref(&ui);
    ActionButton(card, "NextButton", "NEXT RACE", Vector2(0.5f, 0.0f), Vector2(-540.0f, 40.0f),
                 Vector2(330.0f, 96.0f), [race] {
                     if (race) race->Next();
                 });
    ActionButton(card, "ViewReplayButton", "VIEW REPLAY", Vector2(0.5f, 0.0f),
                 Vector2(-180.0f, 40.0f), Vector2(330.0f, 96.0f),
                 OnReplay(&replay::ReplayManager::ViewReplay));
    ActionButton(card, "RestartButton", "RESTART", Vector2(0.5f, 0.0f), Vector2(180.0f, 40.0f),
                 Vector2(330.0f, 96.0f), [ref] {
                     if (ref) ref->Restart();
                 });
    ActionButton(card, "HomeButton", "HOME", Vector2(0.5f, 0.0f), Vector2(540.0f, 40.0f),
                 Vector2(330.0f, 96.0f), [ref] {
                     if (ref) ref->GOTOHOME();
                 });
}

void BuildReplay(hud::RaceUI& ui, Transform* canvas) {
    const UiStyle& style = UiStyle::Default();
    GameObject* panel = Layer(canvas, "ReplayPanel");
    ui.replayPanel = panel;
    // The state at the top left, clear of the controls along the bottom.
    Image* statusCard = Card(panel->transform(), "ReplayStatusCard", Vector2(0.0f, 1.0f),
                             Vector2(30.0f, -30.0f), Vector2(420.0f, 80.0f), style.panel);
    ui.replayControls.status =
        Label(statusCard->transform(), "ReplayStatus", "REPLAY", 44, Vector2(0.0f, 0.5f),
              Vector2(24.0f, 0.0f), Vector2(380.0f, 70.0f), TextAnchor::MiddleLeft, style.accent);
    Image* bar =
        build::FillBar(panel->transform(), "ProgressBar", Vector2(1200.0f, 30.0f), style.accent);
    bar->GetComponent<RectTransform>()->parentRect()->Place(
        Vector2(0.5f, 0.0f), Vector2(0.0f, 36.0f), Vector2(1200.0f, 30.0f));
    bar->fillAmount = 0.0f;
    ui.progressBar = bar;

    // The controls along the bottom, above the bar, each with its keys and pad button over
    // it (the race screen keys press them). The speeds: backwards at double speed, forwards
    // at two and four times; choosing the running speed again goes back to 1. A bar under a
    // speed (or the pause) marks the one running.
    struct Control {
        const char* name;
        const char* label;
        const char* keys;
        int markedSpeed;  // 1: no mark
        std::function<void()> fn;
    };
    const Control controls[] = {
        {"ReplayBackButton", "<<", "LEFT / LB", -2,
         OnReplay([](replay::ReplayManager& r) { r.AdjustPlaybackSpeed(-2); })},
        {"ReplayPauseButton", "PAUSE", "SPACE / X", 0,
         OnReplay(&replay::ReplayManager::PauseReplay)},
        {"ReplayFastButton", "2x", "2 / RIGHT, RB", 2,
         OnReplay([](replay::ReplayManager& r) { r.AdjustPlaybackSpeed(2); })},
        {"ReplayFasterButton", "4x", "4", 4,
         OnReplay([](replay::ReplayManager& r) { r.AdjustPlaybackSpeed(4); })},
        {"ReplayRestartButton", "RESTART", "R / BACK", 1,
         OnReplay(&replay::ReplayManager::RestartReplay)},
        {"ReplayCameraButton", "CAMERA", "C / Y", 1,
         [] {
             if (auto* cams = cameras::CameraManager::instance.Get())
                 cams->SwicthBetweenReplayCameras();
         }},
        {"ReplayExitButton", "EXIT", "ESC / B", 1, OnReplay(&replay::ReplayManager::ExitReplay)},
    };
    const int count = static_cast<int>(std::size(controls));
    // The keys read over any scene on a strip of their own, above the controls.
    Image* strip = Card(panel->transform(), "ReplayKeysStrip", Vector2(0.5f, 0.0f),
                        Vector2(0.0f, 196.0f), Vector2(190.0f * count, 38.0f), style.panel);
    strip->raycastTarget = false;
    for (int i = 0; i < count; ++i) {
        const float x = (static_cast<float>(i) - (count - 1) * 0.5f) * 190.0f;
        Button* b = ActionButton(panel->transform(), controls[i].name, controls[i].label,
                                 Vector2(0.5f, 0.0f), Vector2(x, 110.0f), Vector2(170.0f, 80.0f),
                                 controls[i].fn);
        Label(panel->transform(), std::string(controls[i].name) + "Keys", controls[i].keys, 22,
              Vector2(0.5f, 0.0f), Vector2(x, 198.0f), Vector2(184.0f, 34.0f),
              TextAnchor::MiddleCenter, style.text);
        if (std::string(controls[i].name) == "ReplayPauseButton")
            ui.replayControls.pauseLabel = b->GetComponentInChildren<Text>();
        if (controls[i].markedSpeed == 1) continue;
        Image* mark = Card(b->transform(), "ActiveMark", Vector2(0.5f, 0.0f), Vector2(0.0f, 6.0f),
                           Vector2(130.0f, 10.0f), style.text);
        mark->raycastTarget = false;
        mark->gameObject()->SetActive(false);
        ui.replayControls.marks.push_back({controls[i].markedSpeed, mark->gameObject()});
    }
}

// Builds the floating label of a racer as three text meshes under one root and gives RacerName the
// references to them.
GameObject* LabelTemplate() {
    GameObject* root = GameObject::Create("RacerName");
    auto* label = root->AddComponent<hud::RacerName>();
    // Built for 10 m from the camera: the name line is 0.37 m high, about 22 pixels of a 720
    // line screen through the chase camera; the label keeps that size out to 40 m.
    label->referenceDistance = 10.0f;
    label->minScale = 0.45f;
    // Belongs with the two distances: 40 / 10 = 4, so the largest scale is reached just where the
    // label stops being visible. Changing one of the three alone would let the label shrink before
    // it disappears or leave part of the range unused.
    label->maxScale = 4.0f;
    label->visibleDistance = 40.0f;
    auto line = [&](const std::string& name, float y, int size, const Color& c) {
        GameObject* go = GameObject::Create(name, root->transform());
        go->transform()->SetLocalPosition(Vector3(0.0f, y, 0.0f));
        auto* mesh = go->AddComponent<TextMesh>();
        mesh->fontSize = size;
        mesh->characterSize = 0.077f;
        mesh->color = c;
        return mesh;
    };
    // The heights leave room for each line. By the measure that makes the name 48 * 0.077 * 0.1 =
    // 0.37 high, the distance line takes 0.31 and fits below 0.4, and the name ends at 0.77, below
    // the position line at 0.86.
    label->racerPosition = line("Position", 0.86f, 64, UiStyle::Default().accent);
    label->racerName = line("Name", 0.4f, 48, Color(1.0f, 1.0f, 1.0f, 1.0f));
    label->racerDistance = line("Distance", 0.0f, 40, UiStyle::Default().textDim);
    return root;
}

GameObject* PointerTemplate(const std::string& name, const Color& color) {
    GameObject* root = GameObject::Create(name);
    root->AddComponent<hud::RacerPointer>();
    // A flat marker facing the sky, on the layer only the overhead map draws.
    GameObject* marker = GameObject::Create("Marker", root->transform());
    marker->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Plane(4.0f, 6.0f));
    // Each call makes its own material, so the colour of one pointer does not carry over to
    // another. Unlit keeps the colour the same by day and night.
    auto material = std::make_shared<Material>("Unlit");
    material->SetColor(color);
    marker->AddComponent<MeshRenderer>()->SetMaterial(material);
    // Comes after the marker is attached, because the call reaches only the children present at
    // that time.
    root->SetLayerRecursively(Layers::NameToLayer("Minimap"));
    return root;
}

}  // namespace

// Registers functions that build the objects, not finished objects. The names are the link to the
// Resources::Load calls in BuildRaceInterface and must match them letter for letter.
void RegisterRaceInterfaceTemplates() {
    Resources::RegisterTemplate("RaceInterface/RacerName", LabelTemplate);
    Resources::RegisterTemplate("RaceInterface/PlayerPointer", [] {
        return PointerTemplate("PlayerPointer", Color(0.2f, 0.9f, 0.3f, 1.0f));
    });
    Resources::RegisterTemplate("RaceInterface/OpponentPointer", [] {
        return PointerTemplate("OpponentPointer", Color(0.95f, 0.25f, 0.2f, 1.0f));
    });
}

// Accepts a null race: the screens are built all the same, only the templates are not handed out
// and the NEXT RACE button has no effect. The returned RaceUI is a component of the canvas object
// and goes away with it.
hud::RaceUI* BuildRaceInterface(race::RaceManager* race) {
    // Must run before the Load calls at the end, which ask for these templates by name.
    RegisterRaceInterfaceTemplates();
    engine::ui::Canvas* canvas = build::CanvasObject("RaceCanvas", 10);
    GameObject* root = canvas->gameObject();
    auto* ui = root->AddComponent<hud::RaceUI>();
    ui->menuScene = "CarMenu";
    Ref<race::RaceManager> raceRef(race);
    Transform* c = root->transform();

    // The order of these calls is the order of the canvas's children, so the pause, fail, result
    // and replay screens are drawn over the driving panel.
    BuildHud(*ui, c);
    BuildGrid(*ui, c, raceRef);
    BuildPause(*ui, c);
    BuildFail(*ui, c);
    BuildComplete(*ui, c, raceRef);
    BuildReplay(*ui, c);

    // Last child: drawn over everything, and never in the way of a tap.
    Image* fade = build::Box(c, "ScreenFade", Vector2(0.0f), Color(0.0f, 0.0f, 0.0f, 0.0f));
    fade->GetComponent<RectTransform>()->Stretch();
    fade->raycastTarget = false;
    ui->screenFade = fade;

    root->AddComponent<hud::RaceScreenKeys>();

    if (race) {
        race->racerName = Resources::Load("RaceInterface/RacerName");
        race->playerPointer = Resources::Load("RaceInterface/PlayerPointer");
        race->opponentPointer = Resources::Load("RaceInterface/OpponentPointer");
    }
    return ui;
}

// Adds the speed and gear texts to a vehicle and does nothing for a null one. Nothing is returned
// or stored, so code that fills them has to find them in the vehicle's hierarchy; a second call
// would add a second pair.
void AddDashboardTexts(GameObject* vehicle) {
    if (!vehicle) return;
    // Beside the onboard view point (the tank view of a bike, the bonnet view of a car), so
    // the texts lean with the view: ahead of and below its eye, in the lower part of its
    // picture, about 30 pixels high at 1280x720.
    Transform* parent = vehicle->transform();
    // Used when the vehicle has neither view, and then measured from the vehicle's root. The texts
    // end up at height 1.24 - 0.22 = 1.02 and 0.4 + 0.55 = 0.95 ahead.
    Vector3 eye(0.0f, 1.24f, 0.4f);
    for (const char* name : {"TankView", "BonnetView"})
        if (Transform* view = parent->FindDeep(name)) {
            // A view's local position only holds in the space of its parent, so both are taken
            // together and the texts become siblings of the view. TankView is tried first, and the
            // break keeps the search from going on below the changed parent.
            eye = view->localPosition();
            parent = view->parent();
            break;
        }
    auto text = [&](const std::string& name, float x, TextAnchor anchor) {
        GameObject* go = GameObject::Create(name, parent);
        go->transform()->SetLocalPosition(eye + Vector3(x, -0.22f, 0.55f));
        auto* mesh = go->AddComponent<TextMesh>();
        mesh->fontSize = 48;
        mesh->characterSize = 0.006f;
        mesh->anchor = anchor;
        mesh->color = UiStyle::Default().accent;
    };
    // The speed is anchored at its right end and the gear at its left, so they grow away from each
    // other and the 0.06 between 0.04 and 0.1 stays free however many digits the speed has.
    text("3DSpeedText", 0.04f, TextAnchor::MiddleRight);
    text("3DGearText", 0.1f, TextAnchor::MiddleLeft);
}

}  // namespace content
