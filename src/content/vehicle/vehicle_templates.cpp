#include "content/vehicle/vehicle_templates.h"

#include <algorithm>

#include "content/mesh/mesh_objects.h"
#include "content/vehicle/car_looks.h"
#include "content/race_cameras_builder.h"
#include "content/race_hud_builder.h"
#include "control/ai_tuning.h"
#include "content/race_sounds.h"
#include "content/vehicle/rider_builder.h"
#include "content/vehicle/vehicle_loader.h"
#include "control/opponent_control.h"
#include "control/player_control.h"
#include "engine/core/core.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/render/merged_mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/texture.h"
#include "race/progress_tracker.h"
#include "race/statistics.h"
#include "vehicles/car_drive.h"
#include "vehicles/motorbike_controller.h"
#include "vehicles/motorbike_settings.h"
#include "vehicles/wheels.h"

namespace content {
namespace {

using namespace engine;

const Color kTyre{0.06f, 0.06f, 0.06f, 1};
const Color kMetal{0.55f, 0.56f, 0.6f, 1};
const Color kSkin{0.85f, 0.68f, 0.55f, 1};

// Takes the mesh by value, so a fresh shape can be placed and passed straight to `Append` in one
// expression while a named mesh given to it stays unchanged.
MeshData At(MeshData m, const Vector3& p, const Vector3& euler = Vector3(0)) {
    m.Transform(p, Quat::Euler(euler));
    return m;
}

/// A mirrored pair of limbs (x and −x).
MeshData Pair(const Vector3& a, const Vector3& b, float thickness) {
    // Mirrors by negating x at both ends, so the points should lie off the centre plane; with x =
    // 0 the two limbs would coincide.
    MeshData m = Shapes::Limb(a, b, thickness);
    m.Append(Shapes::Limb(Vector3(-a.x, a.y, a.z), Vector3(-b.x, b.y, b.z), thickness));
    return m;
}

/// Frame, bodywork, seat, screen, exhaust and bars of a motorbike on its chassis.
void BuildBikeBodywork(Transform* chassis, Transform* bars, const std::shared_ptr<Material>& paint,
                       const std::shared_ptr<Material>& trim) {
    // Frame and forks.
    MeshData frame;
    // The axles fix these numbers: the spar and swingarm start, and the forks end, at height 0.32
    // and z = -0.71 or +0.71. `BuildDisplayModel` puts the motorbike's wheels at the same spots,
    // so moving an axle means changing both.
    frame.Append(Shapes::Limb(Vector3(0, 0.32f, -0.71f), Vector3(0, 0.78f, -0.25f), 0.08f));
    frame.Append(Shapes::Limb(Vector3(0, 0.78f, -0.25f), Vector3(0, 0.95f, 0.42f), 0.09f));
    frame.Append(Pair(Vector3(0.08f, 0.98f, 0.44f), Vector3(0.08f, 0.32f, 0.71f), 0.05f));
    frame.Append(
        Pair(Vector3(0.09f, 0.32f, -0.71f), Vector3(0.09f, 0.5f, -0.1f), 0.05f));        // swingarm
    frame.Append(At(Shapes::Box(Vector3(0.3f, 0.34f, 0.5f)), Vector3(0, 0.5f, 0.02f)));  // engine
    // The metal parts are joined into one mesh first, so they need a single object and a single
    // material.
    MeshObject("Frame", chassis, frame, ColourMaterial(kMetal));
    // Bodywork: fairing, tank, tail.
    MeshData body;
    body.Append(At(Shapes::Box(Vector3(0.38f, 0.36f, 0.34f)), Vector3(0, 0.93f, 0.55f),
                   Vector3(-15, 0, 0)));
    body.Append(At(Shapes::Box(Vector3(0.34f, 0.22f, 0.46f)), Vector3(0, 0.94f, 0.14f)));
    body.Append(
        At(Shapes::Box(Vector3(0.26f, 0.18f, 0.38f)), Vector3(0, 0.9f, -0.6f), Vector3(-8, 0, 0)));
    body.Append(
        At(Shapes::Box(Vector3(0.34f, 0.3f, 0.5f)), Vector3(0, 0.62f, 0.25f)));  // belly pan
    // Uses the caller's material itself. `BuildDisplayModel` passes its `body` material here, so
    // changing that colour later repaints the fairing.
    MeshObject("Fairing", chassis, body, paint);
    MeshObject("Seat", chassis,
               At(Shapes::Box(Vector3(0.28f, 0.07f, 0.42f)), Vector3(0, 0.84f, -0.3f)), trim);
    // The glass has an alpha of 0.5, which needs a transparent shader, so it cannot share a mesh
    // with the opaque parts.
    MeshObject(
        "Windscreen", chassis,
        At(Shapes::Box(Vector3(0.3f, 0.2f, 0.02f)), Vector3(0, 1.15f, 0.62f), Vector3(-35, 0, 0)),
        ColourMaterial(Color(0.6f, 0.75f, 0.85f, 0.5f), "Transparent/Diffuse"));
    MeshData exhaust = Shapes::Cylinder(0.06f, 0.55f, 10);
    // The -90 lays the cylinder along the bike, and the further -8 gives it a slight slope.
    exhaust.Transform(Vector3(0.16f, 0.45f, -0.3f), Quat::Euler(-90 - 8, 0, 0));
    MeshObject("Exhaust", chassis, exhaust, ColourMaterial(Color(0.3f, 0.3f, 0.32f, 1)));
    // The bar hangs under the steering object so that it turns with it. Its ends at 0.32 reach
    // just past the rider's grips at 0.3. With no steering object there is nothing to hang it on
    // and it is left out.
    if (bars) {
        MeshObject("Bar", bars, Shapes::Limb(Vector3(-0.32f, 0, 0), Vector3(0.32f, 0, 0), 0.04f),
                   ColourMaterial(kTyre));
    }
}

/// A tyre and the rim of a wheel set on a wheel transform.
void BuildWheel(Transform* w, bool car, int wheelSet, const std::shared_ptr<Material>& rim) {
    // The radius must agree with the axle height in `BuildDisplayModel` (0.34 for a car, 0.32 for
    // a motorbike), or the tyre floats or sinks. The car's 0.24 width is repeated as `tyreWidth`
    // in `BuildCarTemplate`.
    MeshObject("Tyre", w, car ? Shapes::Wheel(0.34f, 0.24f, 16) : Shapes::Wheel(0.32f, 0.14f, 18),
               ColourMaterial(kTyre));
    MeshObject("Rim", w, WheelSetRim(wheelSet, car), rim);
}

/// The articulated rider on the seat, hands on the bars, feet on the pegs.
void AddRider(Transform* chassis, Transform* bars, const VehicleModel& v) {
    RiderMounts mounts;
    // These points fit the bodywork above: the seat pad is centred at height 0.84 and z = -0.3,
    // and the rider sits just over it. `gripHalfWidth` keeps its default of 0.3.
    mounts.seat = Vector3(0, 0.86f, -0.32f);
    mounts.handlebars = bars;
    mounts.leftPeg = Vector3(-0.17f, 0.42f, -0.12f);
    mounts.rightPeg = Vector3(0.17f, 0.42f, -0.12f);
    BuildRider(chassis, RiderLook{v.riderSuit, v.helmet}, mounts);
}

// Needs a bike fresh from `BuildMotorbike`. The chassis must exist, while missing handlebars or
// wheels are tolerated and their parts skipped. It also writes back to the controller, which
// receives the brake-light and nitro groups made here.
void BuildBikeLooks(vehicles::Motorbike_Controller* bike, const VehicleModel& v) {
    Transform* chassis = bike->chassis->transform();
    auto paint = ColourMaterial(v.paint);
    auto trim = ColourMaterial(v.trim);
    GameObject* bars = bike->handlebars.Get();
    BuildBikeBodywork(chassis, bars ? bars->transform() : nullptr, paint, trim);
    // Wheels spin with their visual transforms.
    for (Transform* w : {bike->frontWheelTransform.Get(), bike->rearWheelTransform.Get()})
        if (w) BuildWheel(w, false, 0, trim);
    AddRider(chassis, bars ? bars->transform() : nullptr, v);
    AddBikeViewPoints(chassis);

    // Brake light: lit while braking by the controller.
    GameObject* brake = GameObject::Create("BrakeLights", chassis);
    // The tail box reaches back to about z = -0.79, so at -0.8 the lamp sits on its rear face.
    brake->transform()->SetLocalPosition(Vector3(0, 0.92f, -0.8f));
    // An unlit shader keeps the lamp's colour the same in daylight and in the dark.
    MeshObject("Lamp", brake->transform(), Shapes::Box(Vector3(0.16f, 0.06f, 0.03f)),
               ColourMaterial(Color(1.0f, 0.1f, 0.05f, 1), "Unlit"));
    // The controller gets the parent object, so switching the group takes the lamp with it and
    // leaves the tail lamp alone.
    bike->brakelightGroup = brake;
    // A dim tail lamp that is always on, so the back reads at night too.
    MeshObject("TailLamp", chassis,
               At(Shapes::Box(Vector3(0.1f, 0.04f, 0.02f)), Vector3(0, 0.86f, -0.8f)),
               ColourMaterial(Color(0.45f, 0.05f, 0.03f, 1), "Unlit"));

    // Nitro flames out of the exhaust: particles the controller emits while nitro burns.
    GameObject* nitro = GameObject::Create("NitroFlames", chassis);
    // Placed at the mouth of the exhaust: the pipe is centred at z = -0.3 and half its 0.55 length
    // puts the rear end near -0.57, at the same x of 0.16.
    nitro->transform()->SetLocalPosition(Vector3(0.16f, 0.5f, -0.6f));
    // The half turn makes the group's forward axis point backwards, so the flame shoots out behind
    // the bike.
    nitro->transform()->SetLocalRotation(Quat::Euler(0, 180, 0));
    GameObject* flame = GameObject::Create("Flame", nitro->transform());
    auto* ps = flame->AddComponent<ParticleSystem>();
    // Lifetime times speed gives the flame's length, 0.18 × 6 = about 1.1 m. With 120 particles a
    // second, roughly 22 are alive at once.
    ps->startLifetime = 0.18f;
    ps->startSpeed = 6.0f;
    ps->startSize = 0.22f;
    ps->endSizeMultiplier = 0.3f;
    ps->startColor = Color(0.4f, 0.6f, 1.0f, 1.0f);
    // The alpha reaches zero at the end of a particle's life, so it fades out instead of popping
    // away.
    ps->endColor = Color(1.0f, 0.45f, 0.1f, 0.0f);
    ps->shapeAngle = 8.0f;
    ps->shapeRadius = 0.03f;
    ps->emission.rateOverTime = 120.0f;
    // Local space keeps the flame attached to the pipe. In world space a bike at 50 m/s would
    // leave a particle some 9 m behind within its 0.18 s life.
    ps->simulationSpace = ParticleSystemSimulationSpace::Local;
    auto flameMat = std::make_shared<Material>("Particles/Additive");
    flameMat->SetMainTexture(ProceduralTextures::SoftDot());
    ps->material = flameMat;
    bike->nitroGroup = nitro;

    // The one-colour parts (bodywork, wheels, rider, lamps) are drawn as one mesh: a few draws
    // per bike instead of one per part. The windscreen and the flames still draw themselves.
    GameObject* looks = GameObject::Create("MergedLooks", chassis);
    // Keep this last: it gathers the parts already under the chassis, so one added afterwards
    // would not be in the merged mesh.
    looks->AddComponent<MergedMeshRenderer>()->TakeParts(chassis);
}

/// What makes a vehicle a racer: its statistics and progress, and the player's controls (with
/// the dashboard texts) or the AI's, whose sensors sit `sensorHeight` metres up.
void AddRacerComponents(GameObject* root, const VehicleModel& v, bool player, float sensorHeight) {
    // Each model of the line-up has its own engine note.
    const auto& models = VehicleModels();
    for (size_t i = 0; i < models.size(); ++i)
        if (models[i].name == v.name) FitVehicleSounds(root, static_cast<int>(i));
    auto* stats = root->AddComponent<race::Statistics>();
    stats->racerDetails.racerName = v.name;
    stats->racerDetails.vehicleName = v.name;
    root->AddComponent<race::ProgressTracker>();
    if (player) {
        root->tag = "Player";
        auto* controls = root->AddComponent<control::PlayerControl>();
        // The keyboard or a controller for the KEYS choice (a desktop's default), the on-screen
        // controls for the others (a phone's default), unless `--controls` decided.
        controls->inputType = control::PlayerControl::StartingInputType();
        AddDashboardTexts(root);
    } else {
        root->AddComponent<control::OpponentControl>()->sensorHeight = sensorHeight;
    }
}

// Copies the model into the builder's settings, then builds physics, looks and racer components in
// that order. The returned root is the object that carries the controller.
GameObject* BuildBikeTemplate(const VehicleModel& v, bool player) {
    vehicles::MotorbikeSettings s;
    s.name = v.name;
    s.mass = v.mass;
    s.speedUnit = vehicles::SpeedUnit::KPH;
    s.topSpeed = v.topSpeed;
    s.engineTorque = v.engineTorque;
    s.brakeTorque = v.brakeTorque;
    s.maxSteerAngle = v.maxSteerAngle;
    // Fast bends turn at only 0.2 to 0.3 rad/s, where a rider hangs off at 35 to 40 degrees:
    // the lean follows the yaw strongly and quickly, up to the chassis's maximum.
    s.leanAmount = 130.0f;
    s.leanDamping = 4.0f;
    s.maxLeanAngle = 40.0f;
    vehicles::Motorbike_Controller* bike = vehicles::BuildMotorbike(s);
    BuildBikeLooks(bike, v);
    GameObject* root = bike->gameObject();
    AddRacerComponents(root, v, player, 0.6f);
    return root;
}

// Unlike the motorbike path, this hands over no engine or brake torque: the car settings take only
// name, mass, top speed and steering angle from the model.
GameObject* BuildCarTemplate(const VehicleModel& v, bool player) {
    vehicles::CarSettings s;
    s.name = v.name;
    s.mass = v.mass;
    s.topSpeedKph = v.topSpeed;
    s.maxSteerAngle = v.maxSteerAngle;
    // `carPhysics` chooses which of the two car controllers the builder fits.
    GameObject* root = vehicles::BuildCar(s, v.carPhysics);
    BuildCarLooks(root, v);
    // A car wants more steering per degree of bearing than a motorbike, and can carry more
    // speed into the corner it is turning into.
    auto* ai = root->AddComponent<control::AiTuning>();
    // Under `AiDrivingRules::SteerDemand` a sensitivity of 0.015 reaches full lock at a bearing of
    // about 67 degrees; 20 degrees asks for 0.3.
    ai->steerSensitivity = 0.015f;
    // A fraction of top speed, not a speed: by `RequiredSpeed`, a car with a top speed of 190
    // slows to 76 at full caution.
    ai->cautionSpeed = 0.4f;
    ai->maxWanderDistance = 2.0f;
    AddCarViewPoints(root->transform());
    // Passes `true` so that wheels on inactive objects are set too. The value is the width of the
    // car tyre mesh in `BuildWheel`.
    for (vehicles::Wheels* w : root->GetComponentsInChildren<vehicles::Wheels>(true))
        w->tyreWidth = 0.24f;
    AddRacerComponents(root, v, player, 0.7f);
    return root;
}

}  // namespace

MeshData WheelSetRim(int wheelSet, bool car) {
    // Spokes, hub size and depth make each set read differently on the turntable and in the race.
    static const struct {
        int spokes;
        float hub;
        float depth;
    } kSets[5] = {{5, 0.06f, 0.15f},
                  {3, 0.09f, 0.17f},
                  {7, 0.05f, 0.15f},
                  {10, 0.07f, 0.16f},
                  {16, 0.1f, 0.18f}};
    // An index outside the table falls back to the nearest set: -1 gives set 0 and 9 gives set 4.
    const auto& set = kSets[std::clamp(wheelSet, 0, 4)];
    // Smaller than the tyre radius (0.34 or 0.32), so a ring of tyre stays visible round the rim.
    const float r = car ? 0.22f : 0.2f;
    // Cars get 0.08 more depth to suit their wider tyres: set 0 is 0.23 deep in a 0.24 tyre,
    // against 0.15 in a motorbike's 0.14.
    MeshData rim = Shapes::Wheel(r, set.depth + (car ? 0.08f : 0.0f), set.spokes);
    rim.Append(Shapes::Wheel(set.hub, set.depth + 0.05f, 8));
    return rim;
}

DisplayModel BuildDisplayModel(const VehicleModel& v, Transform* parent) {
    DisplayModel out;
    out.root = GameObject::Create(v.name, parent);
    out.body = ColourMaterial(v.paint);
    out.rims = ColourMaterial(v.car ? kMetal : v.trim);
    const float wheelbase = v.car ? 1.3f : 0.71f;
    const float axle = v.car ? 0.34f : 0.32f;
    // Children 0..4: the wheel sets, one shown at a time.
    for (int k = 0; k < 5; ++k) {
        GameObject* set =
            GameObject::Create("WheelSet " + std::to_string(k), out.root->transform());
        std::vector<Vector3> spots;
        if (v.car) {
            for (float x : {-0.8f, 0.8f})
                for (float z : {-wheelbase, wheelbase})
                    spots.push_back(Vector3(x, axle, z));
        } else {
            spots = {Vector3(0, axle, wheelbase), Vector3(0, axle, -wheelbase)};
        }
        for (const Vector3& p : spots) {
            GameObject* w = GameObject::Create("Wheel", set->transform());
            w->transform()->SetLocalPosition(p);
            BuildWheel(w->transform(), v.car, k, out.rims);
        }
        set->SetActive(k == 0);
    }
    GameObject* chassis = GameObject::Create("Chassis", out.root->transform());
    if (v.car) {
        MeshObject("Body", chassis->transform(),
                   At(Shapes::Box(Vector3(1.75f, 0.55f, 4.1f)), Vector3(0, 0.62f, 0)), out.body);
        MeshObject("Cabin", chassis->transform(),
                   At(Shapes::Box(Vector3(1.5f, 0.45f, 2.0f)), Vector3(0, 1.12f, -0.2f)),
                   ColourMaterial(Color(0.12f, 0.16f, 0.2f, 1)));
    } else {
        GameObject* bars = GameObject::Create("Handlebars", chassis->transform());
        bars->transform()->SetLocalPosition(Vector3(0, 1.05f, 0.45f));
        BuildBikeBodywork(chassis->transform(), bars->transform(), out.body,
                          ColourMaterial(v.trim));
        AddRider(chassis->transform(), bars->transform(), v);
    }
    auto* box = out.root->AddComponent<BoxCollider>();
    box->size = v.car ? Vector3(1.9f, 1.5f, 4.3f) : Vector3(0.7f, 1.6f, 2.1f);
    box->center = Vector3(0, box->size.value().y * 0.5f, 0);
    return out;
}

const std::vector<VehicleModel>& VehicleModels() {
    static const std::vector<VehicleModel> models = [] {
        std::vector<std::string> errors;
        std::vector<VehicleModel> loaded = VehicleLoader::LoadAll(&errors);
        for (const auto& e : errors)
            Log::Error("Vehicle not loaded: " + e);
        return loaded;
    }();
    return models;
}

std::vector<std::string> MotorbikeNames() {
    std::vector<std::string> out;
    // Returns copies of the names, so callers may change the list freely. With the present line-up
    // it holds the first four entries.
    for (const auto& v : VehicleModels())
        if (!v.car) out.push_back(v.name);
    return out;
}

void RegisterVehicleTemplates() {
    for (const auto& v : VehicleModels()) {
        // Two templates per model, so six models give twelve paths, such as "PlayerVehicles/Vortex
        // 600" and "Opponents/Vortex 600".
        for (bool player : {true, false}) {
            std::string path = (player ? "PlayerVehicles/" : "Opponents/") + v.name;
            // Captures by value because the factory can run long after the loop has ended; a
            // reference to `player` would dangle by then.
            Resources::RegisterTemplate(path, [v, player] {
                return v.car ? BuildCarTemplate(v, player) : BuildBikeTemplate(v, player);
            });
        }
    }
}

}  // namespace content
