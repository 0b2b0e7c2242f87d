#include "content/race_flow_builder.h"

#include "content/garage_catalog.h"
#include "content/mesh/mesh_objects.h"
#include "content/track/track_definition.h"
#include "content/track/track_layout.h"
#include "content/vehicle/vehicle_templates.h"
#include "engine/core/core.h"
#include "engine/physics/collider.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_style.h"
#include "flow/load_level.h"
#include "flow/tutorial.h"
#include "garage/garage_loadout.h"
#include "race/rank_manager.h"

namespace content {

using namespace engine;
using engine::ui::RectTransform;
using engine::ui::UiStyle;
namespace build = engine::ui::build;

namespace {

// Moves each channel from `a` to `b` by `t`, which is not clamped, and always gives alpha 1. Red
// going from 0.42 towards 1.0 at t = 0.25 becomes 0.42 + 0.58 * 0.25 = 0.565.
Color Mix(const Color& a, const Color& b, float t) {
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1);
}

/// Weather and time of day of the five variants: a clear morning in the woods, haze over the
/// rocks, a bright noon at the grandstands, a golden evening in town, mist under floodlights.
void FillLooks(const TrackLook& look, flow::LoadLevel& chooser) {
    const Color grey(0.62f, 0.64f, 0.68f, 1), gold(1.0f, 0.72f, 0.42f, 1),
        blue(0.55f, 0.62f, 0.78f, 1);
    // `density` is a factor on the track's own fog density, not a density itself, so the variants
    // keep their relation to each other on every track.
    struct Day {
        Color fog;
        float density;
        Vector3 sun;
        Color sunColor;
        float intensity;
    };
    const Day days[5] = {
        {Mix(look.fog, Color(0.86f, 0.84f, 0.74f, 1), 0.3f),
         1.0f,
         {28, 60, 0},
         Color(1.0f, 0.9f, 0.75f, 1),
         1.05f},
        {Mix(look.fog, grey, 0.65f), 3.2f, {52, -20, 0}, Color(0.85f, 0.87f, 0.9f, 1), 0.75f},
        {look.fog, 0.5f, {72, -35, 0}, Color(1.0f, 0.98f, 0.92f, 1), 1.25f},
        {Mix(look.fog, gold, 0.55f), 1.6f, {14, 110, 0}, Color(1.0f, 0.66f, 0.36f, 1), 1.0f},
        {Mix(look.fog, blue, 0.6f), 4.5f, {38, -140, 0}, Color(0.8f, 0.85f, 1.0f, 1), 0.8f},
    };
    // Each pass appends one day and one night look, so the same index in both lists means the same
    // variant.
    for (int v = 0; v < 5; ++v) {
        const Day& d = days[v];
        flow::EnvironmentLook day;
        day.fogColor = d.fog;
        day.fogDensity = look.fogDensity * d.density;
        day.sunEuler = d.sun;
        day.sunColor = d.sunColor;
        day.sunIntensity = d.intensity;
        day.ambientSky = Mix(Color(0.42f, 0.47f, 0.56f, 1), d.sunColor, 0.25f);
        chooser.dayLooks.push_back(day);
        flow::EnvironmentLook night;
        night.fogColor = Mix(look.skyNight, d.fog, 0.12f);
        // Night fog follows the day's but varies less: day factors of 0.5 and 4.5 become 0.8 +
        // 0.25 = 1.05 and 0.8 + 2.25 = 3.05.
        night.fogDensity = look.fogDensity * (0.8f + 0.5f * d.density);
        night.sunEuler = Vector3(35, 120 + 30.0f * static_cast<float>(v), 0);
        night.sunColor = Color(0.55f, 0.62f, 0.85f, 1);
        night.sunIntensity = v == 4 ? 0.5f : 0.35f;  // the floodlit variant is brighter
        night.ambientSky = Color(0.12f, 0.14f, 0.22f, 1);
        night.ambientGround = Color(0.06f, 0.06f, 0.07f, 1);
        chooser.nightLooks.push_back(night);
    }
}

/// A hint card over the race with its own dismiss button.
GameObject* Hint(Transform* canvas, const std::string& name, const std::string& text,
                 race::RankManager* ranks) {
    const UiStyle& style = UiStyle::Default();
    auto* card = build::Card(canvas, name, Vector2(0.5f, 0.5f), Vector2(0, 160), Vector2(900, 240),
                             style.panel);
    // Two lines of 36 take every hint (the tutorial's texts are written for it).
    auto* label = build::Label(card->transform(), "HintText", text, 36, Vector2(840, 130));
    label->GetComponent<RectTransform>()->Place(Vector2(0.5f, 1), Vector2(0, -20),
                                                Vector2(840, 130));
    auto* ok = build::PushButton(card->transform(), "GotItButton", "GOT IT", Vector2(260, 70));
    ok->GetComponent<RectTransform>()->Place(Vector2(0.5f, 0), Vector2(0, 16), Vector2(260, 70));
    ok->onClick.AddListener([ref = Ref<race::RankManager>(ranks)] {
        if (auto* r = ref.Get()) r->ButtonPressedTut();
    });
    card->gameObject()->AddComponent<flow::TutorialHint>();
    card->gameObject()->SetActive(false);
    if (ranks) ranks->tutorialObjects.push_back(card->gameObject());
    return card->gameObject();
}

void AddTutorialZones(const TrackLayout& layout) {
    auto* ranks = FindObjectOfType<race::RankManager>(true);
    auto* canvas = build::CanvasObject("TutorialCanvas", 40);
    struct Zone {
        const Placement* at;
        flow::TutorialTopic topic;
    };
    std::vector<Zone> zones;
    if (layout.routeNodes.size() > 6)
        zones.push_back({&layout.routeNodes[6], flow::TutorialTopic::SteerAndThrottle});
    if (!layout.brakeZones.empty() && !layout.brakeZones.front().pieces.empty())
        zones.push_back(
            {&layout.brakeZones.front().pieces.front().placement, flow::TutorialTopic::Brake});
    GameObject* root = GameObject::Create("TutorialZones");
    for (size_t i = 0; i < zones.size(); ++i) {
        GameObject* zone =
            GameObject::Create("TutorialZone " + std::to_string(i + 1), root->transform());
        zone->layer = Layers::NameToLayer("Ignore Raycast");
        zone->transform()->SetPositionAndRotation(zones[i].at->position, zones[i].at->rotation);
        auto* box = zone->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = Vector3(40, 8, 4);
        auto* tutorial = zone->AddComponent<flow::Tutorial>();
        tutorial->topic = zones[i].topic;
        // Keys until the hint shows and names the controls the player really uses.
        tutorial->TutorialObj = Hint(
            canvas->transform(), "TutorialHint " + std::to_string(i + 1),
            flow::Tutorial::HintText(zones[i].topic, control::ControlsInUse::Keys, false), ranks);
        tutorial->hintText =
            tutorial->TutorialObj->transform()->Find("HintText")->GetComponent<engine::ui::Text>();
    }
}

void AddGarageLoadout() {
    auto* loadout = GameObject::Create("GarageLoadout")->AddComponent<garage::GarageLoadout>();
    for (const auto& v : VehicleModels())
        loadout->vehicleNames.push_back(v.name);
    // Each offer adds its whole `perVehicle` list as one entry, so the outer index is the offer.
    for (const auto& look : BodyColorOffers())
        loadout->bodyColors.push_back(look.perVehicle);
    for (const auto& look : RimOffers())
        loadout->rimColors.push_back(look.perVehicle);
    // Both lists grow in step, so index k means the same wheel set in each, and only the flag
    // given to WheelSetRim differs. These meshes are filled here and now, not deferred.
    for (int k = 0; k < 5; ++k) {
        loadout->wheelSets.push_back(ToMesh(WheelSetRim(k, false)));
        loadout->carWheelSets.push_back(ToMesh(WheelSetRim(k, true)));
    }
}

}  // namespace

void AddRaceFlow(const TrackDefinition& track, const TrackLayout& layout,
                 const RaceEnvironment& environment, bool chooseEnvironment) {
    AddTutorialZones(layout);
    AddGarageLoadout();
    // The tutorial and the garage loadout are added in either case; only the chooser depends on
    // this flag.
    if (!chooseEnvironment) return;
    GameObject* go = GameObject::Create("LoadLevel");
    auto* chooser = go->AddComponent<flow::LoadLevel>();
    for (GameObject* v : environment.variants)
        chooser->Levels.push_back(v);
    chooser->DayEnv = environment.day;
    chooser->NightEnv = environment.night;
    chooser->daySky = SkyMaterials::Day();
    chooser->nightSky = SkyMaterials::Night();
    chooser->sun = environment.sun;
    chooser->moon = environment.moon;
    FillLooks(track.look, *chooser);
}

}  // namespace content
