/*
 * Builds the visible car out of simple box and wheel shapes and hangs it under an existing car
 * object. Body parts that share a colour are merged into one mesh before becoming a child object,
 * while lamps and wheels get objects of their own. The car must already carry its controller and
 * drive components, since the brake lamps go into the controller's group and the wheels are sized
 * and placed from the drive's settings and colliders. Of the vehicle model, only the paint and
 * trim colours are used here.
 */
#include "content/vehicle/car_looks.h"

#include "content/mesh/mesh_objects.h"
#include "engine/core/core.h"
#include "engine/physics/wheel_collider.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_drive.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/car_wheel_visuals.h"

namespace content {
namespace {

using namespace engine;

// Takes the mesh by value, so a caller can place the same part several times and its own copy
// stays untransformed. Angles are in degrees.
MeshData Placed(MeshData m, const Vector3& p, const Vector3& euler = Vector3(0)) {
    m.Transform(p, Quat::Euler(euler));
    return m;
}

/// The same part on the left and on the right (x and −x).
MeshData Mirrored(const MeshData& part, const Vector3& p, const Vector3& euler = Vector3(0)) {
    // The left copy is moved and turned, not reflected, so a part must itself be symmetric in x.
    // Negating y and z turns mirrors the lean: the side windows' roll of 8 on the right becomes −8
    // on the left.
    MeshData m = Placed(part, p, euler);
    m.Append(Placed(part, Vector3(-p.x, p.y, p.z), Vector3(euler.x, -euler.y, -euler.z)));
    return m;
}

// The car's nose points along +z and x = 0 is its centre line; all positions are local to the
// root.
void BuildBody(Transform* root, const VehicleModel& v) {
    auto paint = ColourMaterial(v.paint);
    MeshData body;
    body.Append(Placed(Shapes::Box(Vector3(1.7f, 0.42f, 4.2f)), Vector3(0, 0.6f, 0)));  // sills
    body.Append(Placed(Shapes::Box(Vector3(1.64f, 0.16f, 1.25f)), Vector3(0, 0.86f, 1.38f),
                       Vector3(4, 0, 0)));  // bonnet, sloping down to the nose
    body.Append(Placed(Shapes::Box(Vector3(1.64f, 0.16f, 0.8f)), Vector3(0, 0.87f, -1.72f)));
    body.Append(Placed(Shapes::Box(Vector3(1.62f, 0.12f, 2.1f)), Vector3(0, 0.86f, -0.22f)));
    body.Append(
        Placed(Shapes::Box(Vector3(1.34f, 0.08f, 1.3f)), Vector3(0, 1.36f, -0.3f)));  // roof
    // Pillars between the glass.
    MeshData pillar = Shapes::Box(Vector3(0.07f, 0.5f, 0.08f));
    // A negative pitch tips the top towards the rear and a positive one towards the nose, so the
    // front and rear pillars lean in to meet the roof.
    body.Append(Mirrored(pillar, Vector3(0.7f, 1.12f, 0.55f), Vector3(-38, 0, 0)));
    body.Append(Mirrored(pillar, Vector3(0.7f, 1.12f, -1.12f), Vector3(40, 0, 0)));
    // Wheel arches over each tyre.
    MeshData arch = Shapes::Box(Vector3(0.14f, 0.12f, 0.95f));
    // The arches reach x = 0.87 (0.8 plus half of 0.14), just past the sills at 0.85, so they
    // stand out from the sides.
    for (float z : {1.3f, -1.3f})
        body.Append(Mirrored(arch, Vector3(0.8f, 0.86f, z)));
    body.Append(Mirrored(Shapes::Box(Vector3(0.12f, 0.08f, 0.16f)), Vector3(0.86f, 1.05f, 0.5f)));
    // A small lip spoiler on the boot.
    body.Append(Placed(Shapes::Box(Vector3(1.5f, 0.05f, 0.22f)), Vector3(0, 1.0f, -2.02f),
                       Vector3(-8, 0, 0)));
    MeshObject("Body", root, body, paint);

    MeshData glass;
    glass.Append(Placed(Shapes::Box(Vector3(1.36f, 0.52f, 0.04f)), Vector3(0, 1.12f, 0.56f),
                        Vector3(-52, 0, 0)));  // windscreen, raked back
    glass.Append(Placed(Shapes::Box(Vector3(1.3f, 0.46f, 0.04f)), Vector3(0, 1.12f, -1.12f),
                        Vector3(48, 0, 0)));  // rear window
    glass.Append(Mirrored(Shapes::Box(Vector3(0.04f, 0.36f, 1.5f)), Vector3(0.69f, 1.13f, -0.28f),
                          Vector3(0, 0, 8)));  // side windows, leaning in
    MeshObject("Glass", root, glass, ColourMaterial(Color(0.1f, 0.14f, 0.2f, 1)));

    MeshData bumpers;
    bumpers.Append(Placed(Shapes::Box(Vector3(1.76f, 0.22f, 0.2f)), Vector3(0, 0.48f, 2.12f)));
    bumpers.Append(Placed(Shapes::Box(Vector3(1.76f, 0.22f, 0.2f)), Vector3(0, 0.48f, -2.12f)));
    bumpers.Append(Placed(Shapes::Box(Vector3(0.9f, 0.12f, 0.04f)), Vector3(0, 0.62f, 2.11f)));
    MeshObject("Bumpers", root, bumpers, ColourMaterial(Color(0.08f, 0.08f, 0.09f, 1)));

    MeshObject("Headlamps", root,
               Mirrored(Shapes::Box(Vector3(0.38f, 0.12f, 0.06f)), Vector3(0.58f, 0.74f, 2.09f)),
               ColourMaterial(Color(1.0f, 0.97f, 0.85f, 1), "Unlit"));
    // Tail lamps glow dimly all the time; the brake lamps light up over them.
    MeshObject("TailLamps", root,
               Mirrored(Shapes::Box(Vector3(0.36f, 0.12f, 0.05f)), Vector3(0.6f, 0.78f, -2.1f)),
               ColourMaterial(Color(0.45f, 0.04f, 0.03f, 1), "Unlit"));
}

// Puts the lit lamps in the controller's own group if it has one; otherwise a new group is
// created, which starts switched off.
void BuildBrakeLamps(GameObject* car) {
    auto* controller = car->GetComponent<vehicles::Car_Controller>();
    GameObject* group = controller ? controller->brakelightGroup.Get() : nullptr;
    if (!group) {
        group = GameObject::Create("BrakeLights", car->transform());
        group->SetActive(false);
    }
    // The lamps' rear face lies at z = −2.16, behind the tail lamps' at −2.125, so they cover them
    // without flickering where the two overlap.
    MeshObject("Lamps", group->transform(),
               Mirrored(Shapes::Box(Vector3(0.3f, 0.1f, 0.04f)), Vector3(0.6f, 0.78f, -2.14f)),
               ColourMaterial(Color(1.0f, 0.08f, 0.05f, 1), "Unlit"));
}

// Gives each wheel collider a mount with a tyre and rim below it, and hands the mounts to the
// components that use them. A car without a drive component gets no wheels.
void BuildWheels(GameObject* car, const VehicleModel& v) {
    auto* drive = car->GetComponent<vehicles::CarDrive>();
    if (!drive) return;
    auto* visuals = car->AddComponent<vehicles::CarWheelVisuals>();
    auto* physics = car->GetComponent<vehicles::CarPhysicsController>();
    const float radius = drive->settings.wheelRadius;
    auto tyre = ColourMaterial(Color(0.06f, 0.06f, 0.06f, 1));
    // A trim whose channels sum to less than 0.6 would vanish against the black tyre, so light
    // grey replaces it: 0.1 in each channel gives 0.3 and turns grey, 0.3 in each gives 0.9 and is
    // kept.
    auto rim = ColourMaterial(v.trim.r + v.trim.g + v.trim.b < 0.6f ? Color(0.7f, 0.7f, 0.74f, 1)
                                                                    : v.trim);
    for (const auto& ref : drive->wheelColliders) {
        WheelCollider* wheel = ref.Get();
        if (!wheel) continue;
        GameObject* mount =
            GameObject::Create(wheel->gameObject()->name + "Mount", car->transform());
        // Starts the mount at full suspension droop: a collider at y = 0.5 with 0.2 of travel puts
        // it at 0.3. The collider's local position is reused under the car, which holds only if
        // the collider's parent shares the car's frame.
        mount->transform()->SetLocalPosition(wheel->transform()->localPosition() -
                                             Vector3(0, drive->settings.suspensionDistance, 0));
        GameObject* look = GameObject::Create("Wheel", mount->transform());
        MeshObject("Tyre", look->transform(), Shapes::Wheel(radius, 0.24f, 18), tyre);
        MeshData spokes = Shapes::Wheel(radius * 0.66f, 0.25f, 5);
        spokes.Append(Shapes::Wheel(radius * 0.2f, 0.27f, 8));
        MeshObject("Rim", look->transform(), spokes, rim);
        // Collider and mount are added as a pair, so the same index in both lists means the same
        // wheel; keep these two calls together.
        visuals->wheelColliders.emplace_back(wheel);
        visuals->mounts.emplace_back(mount->transform());
        if (physics) physics->wheelMounts.emplace_back(mount->transform());
    }
}

}  // namespace

// Call once per car, after its components and wheel colliders are set up, because a second call
// would add a second set of parts. A null car is ignored.
void BuildCarLooks(GameObject* car, const VehicleModel& v) {
    if (!car) return;
    BuildBody(car->transform(), v);
    BuildBrakeLamps(car);
    BuildWheels(car, v);
}

}  // namespace content
