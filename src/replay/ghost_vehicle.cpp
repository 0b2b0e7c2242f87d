#include "replay/ghost_vehicle.h"

#include <initializer_list>

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "race/progress_tracker.h"
#include "race/statistics.h"
#include "race/time_trial_config.h"
#include "race/waypoint_arrow.h"
#include "replay/replay_file.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/motorbike_controller.h"
#include "vehicles/wheels.h"

namespace replay {

using namespace engine;

void GhostVehicle::Start() {
    carController = GetComponent<vehicles::Car_Controller>();
    motorbikeController = GetComponent<vehicles::Motorbike_Controller>();
    motorbikeChassis = nullptr;
    if (vehicles::Motorbike_Controller* bike = motorbikeController.Get())
        if (GameObject* chassis = bike->chassis.Get()) {
            motorbikeChassis = chassis->transform();
            // A ghost keeps the rest pose its recording was made with.
            if (!play) chassisRest = ChassisRest(chassis->transform()->localRotation());
        }
    carPhysicsController = GetComponent<vehicles::CarPhysicsController>();
    CurrentFrame = 0;
}

// The references come from Start, except the Rigidbody, which is looked up on each call.
FrameSource GhostVehicle::Source() const {
    FrameSource s;
    s.racer = transform();
    s.rigid = GetComponent<Rigidbody>();
    s.carController = carController;
    s.motorbikeController = motorbikeController;
    s.carPhysicsController = carPhysicsController;
    s.motorbikeChassis = motorbikeChassis;
    return s;
}

void GhostVehicle::FixedUpdate() {
    if (record) Record();
    if (play) Playback();
}

void GhostVehicle::Record() {
    // A lap longer than a ghost file holds keeps its first hour.
    if (vehicleState.size() >= kMaxGhostSteps) {
        if (!warnedFull_) Log::Warning("The ghost keeps only the first hour of a lap.");
        warnedFull_ = true;
        return;
    }
    VehicleState frame;
    if (!Source().Read(frame)) return;
    vehicleState.push_back(frame);
    if (const Transform* chassis = motorbikeChassis.Get())
        motorbikeChassisState.push_back(MotorbikeChassisState(chassis->localRotation()));
}

void GhostVehicle::Playback() {
    ++CurrentFrame;
    if (CurrentFrame >= static_cast<int>(vehicleState.size()) - 1) {
        play = false;
        Destroy(gameObject());
        return;
    }
    // Placed, never pushed: the ghost has no body in the world.
    const size_t frame = static_cast<size_t>(CurrentFrame);
    const VehicleState f = vehicleState[frame];
    transform()->SetPositionAndRotation(f.Position, f.Rotation);
    Source().WriteInputs(f);
    Transform* chassis = motorbikeChassis.Get();
    if (chassis && frame < motorbikeChassisState.size())
        chassis->SetLocalRotation(motorbikeChassisState[frame].chassisRot(chassisRest));
}

void GhostVehicle::StartGhost() {
    record = false;
    play = true;
    // Collect first: deactivating a part while walking would change the walk.
    std::vector<GameObject*> parts;
    gameObject()->VisitHierarchy(true, [&](const GameObject* go) {
        parts.push_back(const_cast<GameObject*>(go));
        return true;
    });
    for (GameObject* part : parts) {
        // Disabled at once as well: the removal waits for the end of the frame.
        if (auto* stats = part->GetComponent<race::Statistics>()) {
            stats->SetEnabled(false);
            Destroy(stats);
        }
        if (auto* tracker = part->GetComponent<race::ProgressTracker>()) {
            tracker->SetEnabled(false);
            Destroy(tracker);
        }
        // A ghost made at the line (the lap kept from an earlier run) is copied while the flying
        // start is still on the vehicle; the copy must not start the race, drive or record.
        if (auto* start = part->GetComponent<race::TimeTrialConfig>()) {
            start->SetEnabled(false);
            Destroy(start);
        }
        for (AudioSource* source : part->GetComponents<AudioSource>())
            source->mute = true;
        if (part->GetComponent<ParticleSystem>() || part->GetComponent<Light>())
            part->SetActive(false);
        if (auto* arrow = part->GetComponent<race::WaypointArrow>()) arrow->SetEnabled(false);
        if (auto* wheels = part->GetComponent<vehicles::Wheels>()) wheels->SetEnabled(false);
        // Nothing of the ghost is in the physics world: no body, collider or wheel that another
        // racer's contacts, rays or solver could meet, and no controller to drive it.
        for (Collider* collider : part->GetComponents<Collider>()) {
            collider->SetEnabled(false);
            Destroy(collider);
        }
        for (WheelCollider* wheel : part->GetComponents<WheelCollider>()) {
            wheel->SetEnabled(false);
            Destroy(wheel);
        }
        if (auto* body = part->GetComponent<Rigidbody>()) {
            body->SetEnabled(false);
            Destroy(body);
        }
        for (Component* driver : std::initializer_list<Component*>{
                 part->GetComponent<vehicles::Car_Controller>(),
                 part->GetComponent<vehicles::Motorbike_Controller>(),
                 part->GetComponent<vehicles::CarPhysicsController>()})
            if (driver) driver->SetEnabled(false);
        if (auto* car = part->GetComponent<vehicles::Car_Controller>()) {
            if (GameObject* lights = car->brakelightGroup.Get()) Destroy(lights);
            car->brakelightGroup = nullptr;
        }
        if (auto* bike = part->GetComponent<vehicles::Motorbike_Controller>()) {
            if (GameObject* lights = bike->brakelightGroup.Get()) Destroy(lights);
            bike->brakelightGroup = nullptr;
        }
    }
    // Shown where its lap begins rather than for a frame at the origin.
    if (vehicleState.size() > 1)
        transform()->SetPositionAndRotation(vehicleState[1].Position, vehicleState[1].Rotation);
}

void GhostVehicle::CacheValues() {
    vehicleStateCache = vehicleState;
    motorbikeChassisStateCache = motorbikeChassisState;
}

void GhostVehicle::UseCachedValues() {
    // Without a kept lap the recorded one stays, rather than being replaced by nothing.
    if (vehicleStateCache.empty()) return;
    vehicleState = vehicleStateCache;
    motorbikeChassisState = motorbikeChassisStateCache;
}

// The cache lists are left alone, so the kept lap survives the start of a new one.
void GhostVehicle::ClearValues() {
    vehicleState.clear();
    motorbikeChassisState.clear();
}

}  // namespace replay
