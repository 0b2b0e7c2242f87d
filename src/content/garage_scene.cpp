#include "content/garage_scene.h"

#include <memory>

#include "ads/modal_panel.h"
#include "content/ads/ad_manager_builder.h"
#include "content/garage_catalog.h"
#include "content/garage_links.h"
#include "content/ads/house_ad_cards.h"
#include "content/mesh/mesh_objects.h"
#include "content/race_sounds.h"
#include "content/track/centreline.h"
#include "content/track/track_scene.h"
#include "content/vehicle/vehicle_templates.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/core.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_style.h"
#include "data/pref_keys.h"
#include "garage/level_selection.h"
#include "flow/level_table.h"
#include "garage/garage_keys.h"
#include "garage/menu_manager.h"
#include "engine/core/number_format.h"

namespace content {
namespace {

using namespace engine;
using engine::ui::Button;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;

/// The track page's outline picture, pixels (drawn one canvas unit a pixel).
constexpr std::pair<int, int> kOutlineSize{400, 170};
/// The number of a night race on the career grid.
const Color kNightBlue(0.55f, 0.75f, 1.0f, 1.0f);
using engine::ui::UiStyle;
namespace build = engine::ui::build;
using garage::MenuManager;

// Serves as both the fog colour and the camera's clear colour, so distant parts of the stage fade
// into the background without a visible edge. Giving the two different values would bring that
// edge out.
const Color kBackdrop{0.05f, 0.06f, 0.09f, 1.0f};
const Color kCard{0.07f, 0.09f, 0.13f, 0.9f};
const Color kDark{0.12f, 0.14f, 0.19f, 0.95f};

/// The stage's light and air, set when the scene starts (a scene loaded in the background is
/// built while the previous one still owns the render settings).
class StageLighting : public Component {
    ENGINE_COMPONENT(StageLighting)
  public:
    void Awake() override {
        // These settings are static and not tied to a scene, so the garage assigns each one it
        // depends on, down to clearing the skybox, and does not count on what the previous scene
        // left.
        RenderSettings::fog = true;
        RenderSettings::fogMode = FogMode::Exponential;
        RenderSettings::fogColor = kBackdrop;
        RenderSettings::fogDensity = 0.035f;
        RenderSettings::ambientSkyColor = Color(0.36f, 0.4f, 0.5f, 1);
        RenderSettings::ambientGroundColor = Color(0.12f, 0.12f, 0.14f, 1);
        RenderSettings::skybox = nullptr;
    }
};

/// What the build steps share.
struct Build {
    MenuManager* menu = nullptr;
    garage::LevelSelection* levels = nullptr;
    // Set by BuildTopBar. It is the parent of the page layers and of the cards that several pages
    // share, so no page can be built before it.
    Transform* canvas = nullptr;
};

// Makes an empty node stretched over its parent. The pages are such layers: their children can be
// anchored to the screen's edges and corners, and the menu can switch a page through this one
// object.
GameObject* Layer(Transform* parent, const std::string& name) {
    GameObject* go = GameObject::Create(name, parent);
    build::Rect(go)->Stretch();
    return go;
}

/// The garage's cards are its own dark blue unless told otherwise.
Image* Card(Transform* parent, const std::string& name, Vector2 anchor, Vector2 position,
            Vector2 size, const Color& color = kCard) {
    return build::Card(parent, name, anchor, position, size, color);
}

Text* Label(Transform* parent, const std::string& name, const std::string& text, int size,
            Vector2 anchor, Vector2 position, Vector2 box,
            TextAnchor align = TextAnchor::MiddleCenter, const Color& color = Color(1, 1, 1, 1)) {
    // The shared builder takes neither a colour nor an anchor, so both are applied afterwards.
    // `box` goes in twice, because Place sets the final rectangle.
    Text* t = build::Label(parent, name, text, size, box, align);
    t->color = color;
    t->GetComponent<RectTransform>()->Place(anchor, position, box);
    return t;
}

// `tint` is a pointer so that null can mean "keep the style's own button colour". It is read
// before the function returns and not stored, so a caller may pass the address of a local, as
// Swatches does.
Button* Action(Transform* parent, const std::string& name, const std::string& label, Vector2 anchor,
               Vector2 position, Vector2 size, std::function<void()> fn,
               const Color* tint = nullptr) {
    Button* b = build::PushButton(parent, name, label, size);
    b->GetComponent<RectTransform>()->Place(anchor, position, size);
    if (tint)
        if (auto* img = b->GetComponent<Image>()) img->color = *tint;
    b->onClick.AddListener(std::move(fn));
    return b;
}

/// A call on the menu, safe once the menu is gone.
std::function<void()> On(MenuManager* menu, void (MenuManager::*fn)()) {
    // The Ref is resolved at the moment of the click, not when the button is built, so a click
    // after the menu is destroyed does nothing. Taking a pointer to member lets one helper bind
    // every menu method without parameters.
    return [ref = Ref<MenuManager>(menu), fn] {
        if (MenuManager* m = ref.Get()) (m->*fn)();
    };
}
// The argument is fixed when the button is built. The steppers pass -1 or +1 through it, the
// swatches a look's id and the wheel buttons a set number.
std::function<void()> On(MenuManager* menu, void (MenuManager::*fn)(int), int arg) {
    return [ref = Ref<MenuManager>(menu), fn, arg] {
        if (MenuManager* m = ref.Get()) (m->*fn)(arg);
    };
}

// ---- Step 1: the stage ----------------------------------------------------------------------

void BuildStage() {
    GameObject::Create("StageLighting")->AddComponent<StageLighting>();
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->tag = "MainCamera";
    // The camera stands on the negative z side, raised, and looks slightly down at a point 0.75
    // above the middle of the turntable. Vehicles are turned with this side in mind, so moving it
    // across the stage would show their backs.
    camGo->transform()->SetPosition(Vector3(0.0f, 2.2f, -6.4f));
    camGo->transform()->LookAt(Vector3(0.0f, 0.75f, 0.0f));
    auto* cam = camGo->AddComponent<Camera>();
    cam->fieldOfView = 38.0f;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = kBackdrop;
    camGo->AddComponent<AudioListener>();

    GameObject* key = GameObject::Create("KeyLight");
    key->transform()->SetRotation(Quat::Euler(55, -30, 0));
    auto* light = key->AddComponent<Light>();
    light->intensity = 1.15f;
    light->color = Color(1.0f, 0.96f, 0.9f, 1);
    light->shadowStrength = 0.7f;

    GameObject* stage = GameObject::Create("Stage");
    GameObject* floor = MeshObject("Floor", stage->transform(), Shapes::Cylinder(14.0f, 0.1f, 48),
                                   ColourMaterial(Color(0.13f, 0.14f, 0.17f, 1)));
    floor->transform()->SetLocalPosition(Vector3(0, -0.15f, 0));
    // The heights are stepped on purpose. Taking the cylinders as centred on their origins, the
    // turntable's top is at 0, the floor's at -0.1 and the glow's at -0.08. The glow is 0.15 wider
    // in radius than the turntable, so a thin bright ring shows above the floor.
    MeshObject("Turntable", stage->transform(), Shapes::Cylinder(2.9f, 0.12f, 48),
               ColourMaterial(Color(0.32f, 0.34f, 0.38f, 1)))
        ->transform()
        ->SetLocalPosition(Vector3(0, -0.06f, 0));
    // A glowing rim round the turntable and light strips on the floor and overhead.
    MeshObject("TurntableGlow", stage->transform(), Shapes::Cylinder(3.05f, 0.04f, 48),
               ColourMaterial(UiStyle::Default().accent, "Unlit"))
        ->transform()
        ->SetLocalPosition(Vector3(0, -0.1f, 0));
    for (int i = 0; i < 3; ++i) {
        const float x = -5.0f + 5.0f * static_cast<float>(i);
        MeshObject("CeilingLight " + std::to_string(i + 1), stage->transform(),
                   Shapes::Box(Vector3(2.6f, 0.06f, 0.35f)),
                   ColourMaterial(Color(1.0f, 0.98f, 0.92f, 1), "Unlit"))
            ->transform()
            ->SetLocalPosition(Vector3(x, 5.2f, 1.5f));
    }
    GameObject* wall = MeshObject("BackWall", stage->transform(), Shapes::Box(Vector3(30, 9, 0.4f)),
                                  ColourMaterial(Color(0.09f, 0.1f, 0.13f, 1)));
    wall->transform()->SetLocalPosition(Vector3(0, 4.0f, 9.0f));
    // Seven strips run from x = -9 to 9 in steps of 3. The remainder test gives the accent colour
    // to indices 1 and 4, at x = -6 and 3.
    for (int i = 0; i < 7; ++i) {
        const float x = -9.0f + 3.0f * static_cast<float>(i);
        MeshObject(
            "WallStrip " + std::to_string(i + 1), stage->transform(),
            Shapes::Box(Vector3(0.12f, 5.0f, 0.05f)),
            ColourMaterial(i % 3 == 1 ? UiStyle::Default().accent : Color(0.5f, 0.6f, 0.8f, 1),
                           "Unlit"))
            ->transform()
            ->SetLocalPosition(Vector3(x, 3.2f, 8.75f));
    }
    // Tool benches and tyre stacks either side make it a workshop.
    for (float side : {-1.0f, 1.0f}) {
        MeshObject("Bench", stage->transform(), Shapes::Box(Vector3(3.0f, 1.0f, 0.9f)),
                   ColourMaterial(Color(0.55f, 0.12f, 0.1f, 1)))
            ->transform()
            ->SetLocalPosition(Vector3(side * 6.5f, 0.35f, 6.5f));
        for (int k = 0; k < 3; ++k)
            MeshObject("Tyres", stage->transform(), Shapes::Wheel(0.45f, 0.3f, 18),
                       ColourMaterial(Color(0.05f, 0.05f, 0.05f, 1)))
                ->transform()
                ->SetLocalPosition(
                    Vector3(side * 4.6f, 0.15f + 0.31f * static_cast<float>(k), 5.0f));
    }
    // Button clicks and the music between races.
    AddSoundManager();
    BuildAdManager();
}

// ---- Step 2: the vehicles and the menu's lists ----------------------------------------------

void BuildVehicles(Build& b) {
    GameObject* turntable = GameObject::Create("Vehicles");
    GameObject* menuGo = GameObject::Create("MenuManager");
    b.menu = menuGo->AddComponent<MenuManager>();
    MenuManager& m = *b.menu;
    const auto& models = VehicleModels();
    const auto& offers = VehicleOffers();
    for (size_t i = 0; i < models.size(); ++i) {
        DisplayModel model = BuildDisplayModel(models[i], turntable->transform());
        // Cars are longer than bikes; a smaller scale keeps both filling the stage alike.
        if (models[i].car) model.root->transform()->SetLocalScale(Vector3(0.62f));
        // Three quarters from the front: the first look at a vehicle shows its face.
        model.root->transform()->SetRotation(Quat::Euler(0, 215, 0));
        model.root->SetActive(i == 0);
        garage::MenuVehicle v;
        v.name = models[i].name;
        v.resourceName = models[i].name;
        v.vehicle = model.root->transform();
        v.price = offers[i].price;
        v.unlocked = offers[i].freeFromStart;
        v.vehicleBody = model.body;
        v.VehicleRims = model.rims;
        v.speed = offers[i].speed;
        v.acceleration = offers[i].acceleration;
        v.handling = offers[i].handling;
        v.braking = offers[i].braking;
        v.canDrift = models[i].car;
        m.menuVehicles.push_back(v);
    }
    const auto& tracks = RegisteredTracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        garage::MenuTrack t;
        t.name = tracks[i].name;
        t.sceneName = tracks[i].name;
        t.trackLength = engine::FormatMetres(Centreline(tracks[i]).Length());
        t.laps = tracks[i].defaultLaps;
        t.price = TrackPrice(static_cast<int>(i));
        t.unlocked = t.price == 0;
        t.outline = std::make_shared<engine::ui::Sprite>();
        t.outline->texture =
            TrackOutlinePicture(tracks[i], kOutlineSize.first, kOutlineSize.second);
        m.menuTracks.push_back(t);
    }
    auto looks = [&](const std::vector<LookOffer>& offers2,
                     std::vector<garage::VisualUpgrade>& out) {
        for (const LookOffer& o : offers2) {
            garage::VisualUpgrade u;
            u.name = o.name;
            u.ID = o.id;
            u.price = o.price;
            for (size_t i = 0; i < models.size() && i < o.perVehicle.size(); ++i)
                u.visualUpgrade.push_back({models[i].name, o.perVehicle[i]});
            out.push_back(u);
        }
    };
    looks(BodyColorOffers(), m.bodyColors);
    looks(RimOffers(), m.rims);
    m.RimPrices = WheelSetPrices();
}

// ---- Step 3: canvas, top bar, main page ----------------------------------------------------

void BuildTopBar(Build& b) {
    auto* canvas = build::CanvasObject("GarageCanvas");
    // On a screen narrower than 16:9 the pages shrink rather than crowd: the bottom row's
    // buttons keep clear of the banner's strip in the middle.
    canvas->keepReferenceArea = true;
    b.canvas = canvas->transform();
    MenuManager& m = *b.menu;
    Transform* c = b.canvas;
    const UiStyle& style = UiStyle::Default();
    Image* bar = Card(c, "TopBar", Vector2(0.5f, 1.0f), Vector2(0, -16), Vector2(1880, 118));
    Transform* t = bar->transform();
    m.pageTitle = Label(t, "PageTitle", "GARAGE", 62, Vector2(0, 0.5f), Vector2(40, 0),
                        Vector2(760, 100), TextAnchor::MiddleLeft);
    Card(t, "CurrencyBox", Vector2(1, 0.5f), Vector2(-300, 0), Vector2(400, 84), kDark);
    m.currencyText = Label(t, "CurrencyText", "0 Cr", 50, Vector2(1, 0.5f), Vector2(-320, 0),
                           Vector2(360, 84), TextAnchor::MiddleRight, style.accent);
    Action(t, "SettingsButton", "SETTINGS", Vector2(1, 0.5f), Vector2(-24, 0), Vector2(250, 84),
           On(&m, &MenuManager::Settings));
    m.cartImage = Card(t, "CartImage", Vector2(1, 0.5f), Vector2(-730, 0), Vector2(300, 84), kDark)
                      ->gameObject();
    Label(m.cartImage->transform(), "CartLabel", "CART", 34, Vector2(0, 0.5f), Vector2(18, 0),
          Vector2(100, 70), TextAnchor::MiddleLeft, style.textDim);
    m.cartPrice = Label(m.cartImage->transform(), "CartPrice", "", 38, Vector2(1, 0.5f),
                        Vector2(-16, 0), Vector2(180, 70), TextAnchor::MiddleRight);

    // Main page: the vehicle large in the middle and the big choices on the right.
    GameObject* main = Layer(c, "MainPanel");
    m.mainPanel = main;
    Transform* mp = main->transform();
    Label(mp, "Logo", "LEANLINE", 110, Vector2(0, 1), Vector2(60, -170), Vector2(900, 140),
          TextAnchor::MiddleLeft, style.accent);
    Label(mp, "Tagline", "Motorbike racing on the limit", 40, Vector2(0, 1), Vector2(64, -290),
          Vector2(900, 60), TextAnchor::MiddleLeft, style.textDim);
    const Vector2 big(440, 110);
    Action(mp, "PlayButton", "RACE", Vector2(1, 0.5f), Vector2(-60, 150), big,
           On(&m, &MenuManager::GotoGarage));
    Action(mp, "MainSettingsButton", "SETTINGS", Vector2(1, 0.5f), Vector2(-60, 10), big,
           On(&m, &MenuManager::Settings), &style.panelLight);
    Action(mp, "QuitButton", "QUIT", Vector2(1, 0.5f), Vector2(-60, -130), big,
           On(&m, &MenuManager::QuitGame), &style.panelLight);
    // The small links under the big choices.
    m.links = LoadGarageLinks();
    const struct {
        const char* name;
        const char* label;
        void (MenuManager::*open)();
    } linkButtons[] = {{"RateButton", "RATE", &MenuManager::RateGame},
                       {"MoreButton", "MORE", &MenuManager::MoreGames},
                       {"PrivacyButton", "PRIVACY", &MenuManager::PrivacyPolicy},
                       {"ShareButton", "SHARE", &MenuManager::ShareGame}};
    for (size_t i = 0; i < 4; ++i) {
        Button* link = Action(mp, linkButtons[i].name, linkButtons[i].label, Vector2(1, 0.5f),
                              Vector2(-60.0f - 110.0f * static_cast<float>(3 - i), -250),
                              Vector2(104, 56), On(&m, linkButtons[i].open), &style.panelLight);
        if (auto* label = link->transform()->Find("Text"))
            if (auto* text = label->GetComponent<Text>()) text->fontSize = 20;
    }
}

// ---- Step 4: vehicle page, stats and the customise page ------------------------------------

void BuildStats(Build& b) {
    MenuManager& m = *b.menu;
    const UiStyle& style = UiStyle::Default();
    Image* stats =
        Card(b.canvas, "VehicleStats", Vector2(0, 0.5f), Vector2(40, -20), Vector2(560, 560));
    m.vehicleStats = stats->gameObject();
    Transform* s = stats->transform();
    Label(s, "StatsTitle", "PERFORMANCE", 40, Vector2(0.5f, 1), Vector2(0, -20), Vector2(520, 60),
          TextAnchor::MiddleCenter, style.textDim);
    struct Row {
        const char* label;
        Ref<Image> MenuManager::*bar;
        void (MenuManager::*upgrade)();
        int price;
        const char* key;
    };
    const Row rows[] = {
        {"SPEED", &MenuManager::speedBar, &MenuManager::UpgradeTopSpeed, 95000, data::kTopSpeed},
        {"ACCELERATION", &MenuManager::accelerationBar, &MenuManager::UpgradeAcceleration, 8500,
         data::kAccelerationUpgrade},
        {"HANDLING", &MenuManager::handlingBar, &MenuManager::UpgradeHandling, 6500,
         data::kHandlingUpgrade},
        {"BRAKING", &MenuManager::brakingBar, &MenuManager::UpgradeBraking, 5500,
         data::kBrakingUpgrade},
    };
    float y = -100;
    for (const Row& r : rows) {
        Label(s, std::string(r.label) + "Label", r.label, 32, Vector2(0, 1), Vector2(28, y),
              Vector2(300, 44), TextAnchor::MiddleLeft);
        // What one step does in the race, and its price.
        const std::string effect = MenuManager::UpgradeEffect(r.key);
        Text* price =
            Label(s, std::string(r.label) + "Price",
                  effect.substr(0, effect.find(' ')) + "  " + engine::FormatN0(r.price) + " Cr", 24,
                  Vector2(1, 1), Vector2(-130, y), Vector2(240, 44), TextAnchor::MiddleRight,
                  style.textDim);
        m.upgradeControls.push_back(price->gameObject());
        Image* fill =
            build::FillBar(s, std::string(r.label) + "Bar", Vector2(380, 34), style.accent);
        fill->fillAmount = 0.0f;
        fill->transform()->parent()->GetComponent<RectTransform>()->Place(
            Vector2(0, 1), Vector2(28, y - 48), Vector2(380, 34));
        m.*r.bar = fill;
        m.upgradeControls.push_back(Action(s, std::string("Upgrade") + r.label, "+", Vector2(1, 1),
                                           Vector2(-28, y - 30), Vector2(84, 74), On(&m, r.upgrade))
                                        ->gameObject());
        y -= 112;
    }
    // Under the bars, while the shown vehicle is not the player's (its "+" are hidden).
    m.upgradeInfo = Label(s, "UpgradeInfo", "", 26, Vector2(0.5f, 0), Vector2(0, 8),
                          Vector2(520, 34), TextAnchor::MiddleCenter, style.accent);
}

void BuildVehiclePage(Build& b) {
    MenuManager& m = *b.menu;
    const UiStyle& style = UiStyle::Default();
    GameObject* page = Layer(b.canvas, "VehicleSelectPanel");
    m.vehicleSelectPanel = page;
    Transform* p = page->transform();
    m.previousArrow = Action(p, "PreviousArrow", "<", Vector2(0.5f, 0.5f), Vector2(-330, 0),
                             Vector2(110, 150), On(&m, &MenuManager::PreviousArrow))
                          ->gameObject();
    m.nextArrow = Action(p, "NextArrow", ">", Vector2(0.5f, 0.5f), Vector2(330, 0),
                         Vector2(110, 150), On(&m, &MenuManager::NextArrow))
                      ->gameObject();
    // The plate under the vehicle: its name and the price of the vehicle (or of the cart).
    Image* plate =
        Card(b.canvas, "NamePlate", Vector2(0.5f, 0), Vector2(0, 170), Vector2(760, 130));
    m.namePlate = plate->gameObject();
    m.vehicleName = Label(plate->transform(), "VehicleName", "", 60, Vector2(0.5f, 1),
                          Vector2(0, -8), Vector2(740, 76));
    m.itemPrice = Label(plate->transform(), "ItemPrice", "", 40, Vector2(0.5f, 0), Vector2(0, 6),
                        Vector2(740, 50), TextAnchor::MiddleCenter, style.accent);
    m.lockImage = Card(p, "LockImage", Vector2(0.5f, 0.5f), Vector2(0, 300), Vector2(300, 80),
                       Color(0.75f, 0.1f, 0.08f, 0.92f))
                      ->gameObject();
    Label(m.lockImage->transform(), "LockText", "LOCKED", 46, Vector2(0.5f, 0.5f), Vector2(0),
          Vector2(300, 80));
    Action(p, "VehicleBackButton", "BACK", Vector2(0, 0), Vector2(40, 40), Vector2(300, 100),
           On(&m, &MenuManager::Back), &style.panelLight);
    // Over the select button: beside it a banner ad at the bottom would cover it.
    m.customizeButton =
        Action(p, "CustomizeButton", "CUSTOMIZE", Vector2(1, 0), Vector2(-40, 160),
               Vector2(340, 100), On(&m, &MenuManager::Customize), &style.panelLight)
            ->gameObject();
    m.selectButton = Action(p, "SelectButton", "SELECT", Vector2(1, 0), Vector2(-40, 40),
                            Vector2(340, 100), On(&m, &MenuManager::ChooseVehicle))
                         ->gameObject();
    m.buyButton = Action(p, "BuyButton", "BUY", Vector2(1, 0), Vector2(-40, 40), Vector2(340, 100),
                         On(&m, &MenuManager::Buy))
                      ->gameObject();
}

/// A row of swatch buttons for colour or rim looks.
void Swatches(MenuManager& m, Transform* parent, const std::string& prefix,
              std::vector<garage::VisualUpgrade>& looks, void (MenuManager::*select)(int),
              float y) {
    for (size_t i = 0; i < looks.size(); ++i) {
        const float x = 24.0f + 100.0f * static_cast<float>(i);
        const Color c = looks[i].visualUpgrade.empty() ? Color(1, 1, 1, 1)
                                                       : looks[i].visualUpgrade.front().texture;
        // A frame behind the swatch marks the look the vehicle wears.
        Image* frame = Card(parent, prefix + "Chosen " + std::to_string(looks[i].ID), Vector2(0, 1),
                            Vector2(x - 5, y + 5), Vector2(98, 98), UiStyle::Default().good);
        frame->raycastTarget = false;
        frame->gameObject()->SetActive(false);
        looks[i].chosenMarker = frame->gameObject();
        Action(parent, prefix + " " + std::to_string(looks[i].ID), "", Vector2(0, 1), Vector2(x, y),
               Vector2(88, 88), On(&m, select, looks[i].ID), &c);
        looks[i].priceText = Label(parent, prefix + "Price " + std::to_string(looks[i].ID), "", 22,
                                   Vector2(0, 1), Vector2(x - 6, y - 92), Vector2(100, 32));
    }
}

void BuildCustomizePage(Build& b) {
    MenuManager& m = *b.menu;
    const UiStyle& style = UiStyle::Default();
    GameObject* page = Layer(b.canvas, "CustomizePanel");
    m.customizePanel = page;
    Transform* p = page->transform();
    Image* card = Card(p, "ColorsPanel", Vector2(1, 0.5f), Vector2(-40, 10), Vector2(860, 700));
    m.colorsPanel = card->gameObject();
    Transform* cp = card->transform();
    Label(cp, "ColorsTitle", "BODY COLOUR", 36, Vector2(0, 1), Vector2(24, -14), Vector2(500, 50),
          TextAnchor::MiddleLeft, style.textDim);
    Swatches(m, cp, "ColorButton", m.bodyColors, &MenuManager::SelectColor, -70);
    Label(cp, "RimsTitle", "RIM FINISH", 36, Vector2(0, 1), Vector2(24, -210), Vector2(500, 50),
          TextAnchor::MiddleLeft, style.textDim);
    Swatches(m, cp, "RimButton", m.rims, &MenuManager::SelectRim, -266);
    Label(cp, "WheelsTitle", "WHEEL SETS", 36, Vector2(0, 1), Vector2(24, -406), Vector2(300, 50),
          TextAnchor::MiddleLeft, style.textDim);
    Label(cp, "WheelsNote", "looks only: the same speed and grip", 24, Vector2(1, 1),
          Vector2(-24, -406), Vector2(500, 50), TextAnchor::MiddleRight, style.textDim);
    for (int k = 0; k < 5; ++k) {
        const float x = 24.0f + 164.0f * static_cast<float>(k);
        Button* fit = Action(cp, "FitWheels " + std::to_string(k), "SET " + std::to_string(k + 1),
                             Vector2(0, 1), Vector2(x, -462), Vector2(150, 84),
                             On(&m, &MenuManager::SelecctTyreRim, k), &style.panelLight);
        m.selectRimButtons.push_back(fit->gameObject());
        Image* marker = Card(cp, "FittedMarker " + std::to_string(k), Vector2(0, 1),
                             Vector2(x, -552), Vector2(150, 10), style.good);
        marker->raycastTarget = false;
        m.selectedImg.push_back(marker->gameObject());
        if (k == 0) continue;
        Button* buyRim =
            Action(cp, "BuyWheels " + std::to_string(k), "BUY", Vector2(0, 1), Vector2(x, -462),
                   Vector2(150, 84), On(&m, &MenuManager::BuyRim, k));
        m.buyButtons.push_back(buyRim->gameObject());
        m.priceTxt.push_back(Label(cp, "WheelPrice " + std::to_string(k), "", 24, Vector2(0, 1),
                                   Vector2(x, -570), Vector2(150, 36)));
    }
    Action(p, "CustomizeBackButton", "BACK", Vector2(0, 0), Vector2(40, 40), Vector2(300, 100),
           On(&m, &MenuManager::Back), &style.panelLight);
    m.apply = Action(p, "ApplyButton", "APPLY", Vector2(1, 0), Vector2(-40, 40), Vector2(340, 100),
                     On(&m, &MenuManager::ApplyCustomizationChanges))
                  ->gameObject();
    m.buy = Action(p, "CartBuyButton", "BUY", Vector2(1, 0), Vector2(-40, 40), Vector2(340, 100),
                   On(&m, &MenuManager::Buy))
                ->gameObject();
}

// ---- Step 5: the track page and the level selection ----------------------------------------

void BuildTrackPage(Build& b) {
    MenuManager& m = *b.menu;
    const UiStyle& style = UiStyle::Default();
    GameObject* page = Layer(b.canvas, "TrackSelectPanel");
    m.trackSelectPanel = page;
    Transform* p = page->transform();
    Image* card = Card(p, "TrackCard", Vector2(0, 0.5f), Vector2(40, -10), Vector2(660, 760));
    Transform* tc = card->transform();
    // The shown track from above, in the gap between the two cards over the vehicle.
    const Vector2 outlineSize(static_cast<float>(kOutlineSize.first),
                              static_cast<float>(kOutlineSize.second));
    m.trackOutline = build::Box(p, "TrackOutline", outlineSize, Color(1, 1, 1, 1));
    m.trackOutline->raycastTarget = false;
    m.trackOutline->GetComponent<RectTransform>()->Place(Vector2(0.5f, 1), Vector2(-50, -150),
                                                         outlineSize);
    Action(tc, "PreviousTrack", "<", Vector2(0, 1), Vector2(20, -20), Vector2(90, 100),
           On(&m, &MenuManager::PreviousArrow));
    Action(tc, "NextTrack", ">", Vector2(1, 1), Vector2(-20, -20), Vector2(90, 100),
           On(&m, &MenuManager::NextArrow));
    m.trackName =
        Label(tc, "TrackName", "", 48, Vector2(0.5f, 1), Vector2(0, -22), Vector2(440, 60));
    m.trackInfo = Label(tc, "TrackInfo", "", 30, Vector2(0.5f, 1), Vector2(0, -84),
                        Vector2(440, 40), TextAnchor::MiddleCenter, style.textDim);
    m.trackLock = Label(tc, "TrackLock", "LOCKED", 30, Vector2(0.5f, 1), Vector2(0, -122),
                        Vector2(440, 40), TextAnchor::MiddleCenter, Color(1, 0.35f, 0.3f, 1))
                      ->gameObject();
    struct Setting {
        const char* label;
        Ref<Text> MenuManager::*value;
        void (MenuManager::*adjust)(int);
    };
    const Setting settings[] = {
        {"MODE", &MenuManager::raceTypeText, &MenuManager::AdjustRaceType},
        {"LAPS", &MenuManager::lapsText, &MenuManager::AdjustLaps},
        {"OPPONENTS", &MenuManager::opponentsText, &MenuManager::AdjustAiCount},
        {"DIFFICULTY", &MenuManager::difficultyText, &MenuManager::AdjustAiDifficulty}};
    float y = -180;
    for (const Setting& s : settings) {
        Card(tc, std::string(s.label) + "Row", Vector2(0.5f, 1), Vector2(0, y), Vector2(620, 84),
             kDark);
        Label(tc, std::string(s.label) + "Label", s.label, 30, Vector2(0, 1), Vector2(40, y - 20),
              Vector2(220, 44), TextAnchor::MiddleLeft, style.textDim);
        Action(tc, std::string(s.label) + "Less", "-", Vector2(1, 1), Vector2(-330, y - 8),
               Vector2(70, 68), On(&m, s.adjust, -1), &style.panelLight);
        m.*s.value = Label(tc, std::string(s.label) + "Value", "", 32, Vector2(1, 1),
                           Vector2(-100, y - 20), Vector2(220, 44));
        Action(tc, std::string(s.label) + "More", "+", Vector2(1, 1), Vector2(-30, y - 8),
               Vector2(70, 68), On(&m, s.adjust, +1), &style.panelLight);
        y -= 96;
    }
    Button* day = Action(tc, "DayButton", "DAY", Vector2(0, 1), Vector2(20, y - 10),
                         Vector2(300, 80), On(&m, &MenuManager::DayTime), &style.panelLight);
    Button* night = Action(tc, "NightButton", "NIGHT", Vector2(1, 1), Vector2(-20, y - 10),
                           Vector2(300, 80), On(&m, &MenuManager::NightTime), &style.panelLight);
    auto marker = [&](Button* under, const std::string& name) {
        Image* img = build::Box(under->transform(), name, Vector2(0), style.good);
        auto* rt = img->GetComponent<RectTransform>();
        rt->anchorMin = Vector2(0, 0);
        rt->anchorMax = Vector2(1, 0);
        rt->SetOffsetMin(Vector2(16, 6));
        rt->SetOffsetMax(Vector2(-16, 14));
        img->raycastTarget = false;
        return img->gameObject();
    };
    m.dayMarker = marker(day, "DayMarker");
    m.nightMarker = marker(night, "NightMarker");
    m.modeDescription = Label(tc, "ModeDescription", "", 26, Vector2(0.5f, 0), Vector2(0, 20),
                              Vector2(620, 80), TextAnchor::MiddleCenter, style.textDim);

    // The career: 41 levels in a grid, with the tier buttons above.
    Image* levelsCard =
        Card(p, "LevelsCard", Vector2(1, 0.5f), Vector2(-40, 40), Vector2(760, 660));
    Transform* lc = levelsCard->transform();
    Label(lc, "LevelsTitle", "CAREER", 40, Vector2(0, 1), Vector2(24, -12), Vector2(300, 56),
          TextAnchor::MiddleLeft, style.textDim);
    GameObject* levelsGo = GameObject::Create("LevelSelection");
    b.levels = levelsGo->AddComponent<garage::LevelSelection>();
    garage::LevelSelection& ls = *b.levels;
    ls.MM = &m;
    const char* tierNames[4] = {"BASIC", "INTERMEDIATE", "ADVANCE", "EXPERT"};
    Ref<Button> garage::LevelSelection::*tierFields[4] = {
        &garage::LevelSelection::BasicBtn, &garage::LevelSelection::IntermediateBtn,
        &garage::LevelSelection::AdvanceBtn, &garage::LevelSelection::ExpertBtn};
    for (int k = 0; k < 4; ++k) {
        const int first = flow::LevelTable::kTierStarts[static_cast<size_t>(k)];
        Button* tier = Action(
            lc, std::string(tierNames[k]) + "Button", tierNames[k], Vector2(0, 1),
            Vector2(24.0f + 180.0f * static_cast<float>(k), -78), Vector2(170, 64),
            [ref = Ref<garage::LevelSelection>(b.levels), first] {
                if (auto* l = ref.Get()) l->LoadLevel(first);
            },
            &style.panelLight);
        if (auto* label = tier->transform()->Find("Text"))
            if (auto* text = label->GetComponent<Text>()) text->fontSize = 22;
        ls.*tierFields[k] = tier;
    }
    for (int i = 0; i < flow::LevelTable::kLevels; ++i) {
        const int col = i % 9, row = i / 9;
        Button* level =
            Action(lc, "LevelButton " + std::to_string(i), std::to_string(i + 1), Vector2(0, 1),
                   Vector2(24.0f + 80.0f * static_cast<float>(col),
                           -160.0f - 80.0f * static_cast<float>(row)),
                   Vector2(70, 70), [ref = Ref<garage::LevelSelection>(b.levels), i] {
                       if (auto* l = ref.Get()) l->LoadLevel(i);
                   });
        // A night race's number is moonlight blue; the tile's colour tells its state.
        if (flow::LevelTable::Get(i).night)
            if (auto* label = level->transform()->Find("Text"))
                if (auto* text = label->GetComponent<Text>()) text->color = kNightBlue;
        ls.levelbtns.push_back(level);
    }
    Image* selector = build::Box(lc, "LevelSelector", Vector2(70, 70), Color(1, 1, 1, 0.35f));
    selector->raycastTarget = false;
    ls.selector_Img = selector->GetComponent<RectTransform>();
    ls.hint = Label(lc, "LevelsHint", garage::LevelSelection::kLegend, 22, Vector2(0.5f, 0),
                    Vector2(0, 14), Vector2(720, 40), TextAnchor::MiddleCenter, style.textDim);

    Action(p, "TrackBackButton", "BACK", Vector2(0, 0), Vector2(40, 40), Vector2(300, 100),
           On(&m, &MenuManager::Back), &style.panelLight);
    m.raceButton = Action(p, "RaceButton", "RACE", Vector2(1, 0), Vector2(-40, 40),
                          Vector2(360, 100), On(&m, &MenuManager::Play))
                       ->gameObject();
    m.trackBuyButton = Action(p, "TrackBuyButton", "BUY TRACK", Vector2(1, 0), Vector2(-40, 40),
                              Vector2(360, 100), On(&m, &MenuManager::Buy))
                           ->gameObject();
}

// ---- Step 6: settings, loading and the modal panels ----------------------------------------

void BuildSettingsAndPanels(Build& b) {
    MenuManager& m = *b.menu;
    const UiStyle& style = UiStyle::Default();
    Transform* c = b.canvas;
    GameObject* settings = Layer(c, "SettingsPanel");
    m.settingsPanel = settings;
    Image* card = Card(settings->transform(), "SettingsCard", Vector2(0.5f, 0.5f), Vector2(0, -10),
                       Vector2(1100, 820));
    Transform* sc = card->transform();
    // One row per setting, 76 apart: a caption at the left, the control at the right. The card
    // stays clear of the page title above and of a banner ad below.
    constexpr float kPitch = 76.0f;
    float y = -24.0f;
    auto row = [&](const char* label) {
        Label(sc, std::string(label) + "Label", label, 32, Vector2(0, 1), Vector2(50, y),
              Vector2(400, 58), TextAnchor::MiddleLeft, style.textDim);
        const float at = y;
        y -= kPitch;
        return at;
    };
    auto slider = [&](const char* label, const char* name, float min, float max) {
        const float at = row(label);
        auto* s = build::SliderControl(sc, name, Vector2(560, 40));
        s->GetComponent<RectTransform>()->Place(Vector2(1, 1), Vector2(-60, at - 9),
                                                Vector2(560, 40));
        s->minValue = min;
        s->maxValue = max;
        s->SetValueWithoutNotify(1.0f);
        return s;
    };
    auto placed = [&](auto* control, float at) {
        control->template GetComponent<RectTransform>()->Place(Vector2(1, 1), Vector2(-60, at),
                                                               Vector2(560, 58));
    };
    m.volumeSlider = slider("VOLUME", "VolumeSlider", 0.0f, 1.0f);
    m.musicSlider = slider("MUSIC", "MusicSlider", 0.0f, 1.0f);
    m.effectsSlider = slider("EFFECTS", "EffectsSlider", 0.0f, 1.0f);
    float at = row("PLAYER NAME");
    m.nameField = build::InputFieldControl(sc, "NameField", "You", Vector2(560, 58));
    m.nameField->characterLimit = 16;
    placed(m.nameField.Get(), at);
    at = row("GRAPHICS");
    m.graphicsDropdown =
        build::DropdownControl(sc, "GraphicsDropdown", {"Low", "Medium", "High"}, Vector2(560, 58));
    placed(m.graphicsDropdown.Get(), at);
    at = row("SPEED UNIT");
    m.speedUnitDropdown =
        build::DropdownControl(sc, "SpeedUnitDropdown", {"MPH", "KM/H"}, Vector2(560, 58));
    placed(m.speedUnitDropdown.Get(), at);
    at = row("CONTROLS");
    const struct {
        const char* name;
        const char* label;
        Ref<engine::ui::Toggle> MenuManager::*field;
        float x;
    } toggles[] = {{"KeysToggle", "KEYS", &MenuManager::keysToggle, -570},
                   {"TouchToggle", "TOUCH", &MenuManager::touchToggle, -400},
                   {"TiltToggle", "TILT", &MenuManager::tiltToggle, -230},
                   {"AutoAccelToggle", "AUTO", &MenuManager::autoAccelToggle, -60}};
    // Four of them from the caption to the card's edge (x is each one's right edge), each
    // label inside its own place.
    const Vector2 toggleSize(160, 48);
    for (const auto& t : toggles) {
        auto* toggle = build::ToggleControl(sc, t.name, t.label, toggleSize);
        toggle->GetComponent<RectTransform>()->Place(Vector2(1, 1), Vector2(t.x, at - 5),
                                                     toggleSize);
        if (auto* label = toggle->transform()->Find("Label"))
            if (auto* text = label->GetComponent<Text>()) text->fontSize = 26;
        m.*t.field = toggle;
    }
    m.tiltSlider = slider("TILT SENSITIVITY", "TiltSlider", 0.5f, 2.0f);
    Action(sc, "SettingsBackButton", "BACK", Vector2(0.5f, 0), Vector2(0, 24), Vector2(300, 84),
           On(&m, &MenuManager::Back));

    // Loading: the description of the race and the bar that follows the background load.
    GameObject* loading = Layer(c, "LoadingPanel");
    loading->AddComponent<Image>()->color = Color(0.02f, 0.03f, 0.05f, 0.92f);
    m.loadingPanel = loading;
    Label(loading->transform(), "LoadingTitle", "LOADING", 80, Vector2(0.5f, 0.5f), Vector2(0, 160),
          Vector2(900, 110), TextAnchor::MiddleCenter, style.accent);
    m.descriptionText = Label(loading->transform(), "LoadingDescription", "", 34,
                              Vector2(0.5f, 0.5f), Vector2(0, 30), Vector2(1400, 120));
    m.loadingBar =
        build::FillBar(loading->transform(), "LoadingBar", Vector2(1100, 44), style.accent);
    m.loadingBar->fillAmount = 0.0f;
    m.loadingBar->transform()->parent()->GetComponent<RectTransform>()->Place(
        Vector2(0.5f, 0.5f), Vector2(0, -120), Vector2(1100, 44));

    // The modal panels over everything else.
    auto modal = [&](const std::string& name, Vector2 size) {
        GameObject* panel = Layer(c, name);
        panel->AddComponent<Image>()->color = Color(0, 0, 0, 0.6f);
        panel->AddComponent<ads::ModalPanel>();
        Image* box = Card(panel->transform(), "Card", Vector2(0.5f), Vector2(0), size,
                          UiStyle::Default().panel);
        panel->SetActive(false);
        return std::pair{panel, box->transform()};
    };
    auto [prompt, pc] = modal("PromptPanel", Vector2(1000, 460));
    m.promptPanel = prompt;
    m.promptTitle = Label(pc, "PromptTitle", "", 52, Vector2(0.5f, 1), Vector2(0, -30),
                          Vector2(940, 70), TextAnchor::MiddleCenter, style.accent);
    m.promptText =
        Label(pc, "PromptText", "", 34, Vector2(0.5f, 1), Vector2(0, -120), Vector2(900, 170));
    m.accept =
        Action(pc, "AcceptButton", "OK", Vector2(1, 0), Vector2(-40, 36), Vector2(320, 96), [] {});
    m.cancel = Action(
        pc, "CancelButton", "CANCEL", Vector2(0, 0), Vector2(40, 36), Vector2(320, 96), [] {},
        &style.panelLight);

    auto [poor, nc] = modal("NotEnoughMoneyPanel", Vector2(1000, 420));
    m.notEnoughMoneyPanel = poor;
    Label(nc, "PoorTitle", "NOT ENOUGH CURRENCY", 52, Vector2(0.5f, 1), Vector2(0, -30),
          Vector2(940, 70), TextAnchor::MiddleCenter, style.accent);
    m.notEnoughText = Label(nc, "PoorText", "Watch a short video and earn a prize.", 32,
                            Vector2(0.5f, 1), Vector2(0, -110), Vector2(920, 150));
    Action(nc, "WatchVideoButton", "WATCH VIDEO", Vector2(1, 0), Vector2(-40, 36), Vector2(360, 96),
           On(&m, &MenuManager::WatchVideo));
    Action(nc, "SkipVideoButton", "CLOSE", Vector2(0, 0), Vector2(40, 36), Vector2(320, 96),
           On(&m, &MenuManager::SkipVideoPanal), &style.panelLight);

    auto [quit, qc] = modal("QuitPanel", Vector2(900, 380));
    m.quitPanel = quit;
    Label(qc, "QuitTitle", "LEAVE THE GARAGE?", 52, Vector2(0.5f, 1), Vector2(0, -40),
          Vector2(840, 80), TextAnchor::MiddleCenter, style.accent);
    Action(qc, "QuitYesButton", "QUIT", Vector2(1, 0), Vector2(-40, 36), Vector2(320, 96),
           On(&m, &MenuManager::Quit));
    Action(
        qc, "QuitNoButton", "STAY", Vector2(0, 0), Vector2(40, 36), Vector2(320, 96),
        [ref = Ref<GameObject>(quit)] {
            if (GameObject* q = ref.Get()) q->SetActive(false);
        },
        &style.panelLight);

    // The daily reward: two close controls, OK and the corner's X.
    auto [daily, dc] = modal("DailyRewardPanel", Vector2(900, 380));
    m.dailyRewardPanel = daily;
    Label(dc, "DailyTitle", "DAILY REWARD", 52, Vector2(0.5f, 1), Vector2(0, -40), Vector2(700, 80),
          TextAnchor::MiddleCenter, style.accent);
    m.dailyRewardText =
        Label(dc, "DailyText", "", 34, Vector2(0.5f, 1), Vector2(0, -140), Vector2(840, 90));
    Action(dc, "DailyOkButton", "OK", Vector2(0.5f, 0), Vector2(0, 36), Vector2(320, 96),
           On(&m, &MenuManager::CloseDailyReward));
    Action(dc, "DailyCloseButton", "X", Vector2(1, 1), Vector2(-16, -16), Vector2(80, 80),
           On(&m, &MenuManager::CloseDailyReward), &style.panelLight);

    auto* keys = c->gameObject()->AddComponent<garage::GarageKeys>();
    keys->modals = {m.promptPanel, m.notEnoughMoneyPanel, m.quitPanel, m.dailyRewardPanel};
}

}  // namespace

void RegisterGarageScene() {
    // The steps are separate callbacks, so what one creates reaches the next through this record.
    // The lambdas hold it by shared_ptr, which keeps it alive as long as they stay registered,
    // well after this function has returned.
    auto shared = std::make_shared<Build>();
    SceneManager::Register("CarMenu", std::vector<SceneBuildStep>{
                                          [shared](Scene&) {
                                              *shared = Build{};
                                              // The record is cleared just before this, so a
                                              // second visit to the garage does not start with
                                              // pointers to the objects of the first.
                                              BuildStage();
                                          },
                                          [shared](Scene&) { BuildVehicles(*shared); },
                                          [shared](Scene&) {
                                              // Must come before BuildStats, which attaches its
                                              // card to the canvas created here.
                                              BuildTopBar(*shared);
                                              BuildStats(*shared);
                                          },
                                          [shared](Scene&) {
                                              // Both pages need the canvas from the previous step,
                                              // and the customise page also needs the look lists
                                              // from BuildVehicles.
                                              BuildVehiclePage(*shared);
                                              BuildCustomizePage(*shared);
                                          },
                                          [shared](Scene&) { BuildTrackPage(*shared); },
                                          [shared](Scene&) { BuildSettingsAndPanels(*shared); },
                                      });
}

}  // namespace content
