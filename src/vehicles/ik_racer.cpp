#include "vehicles/ik_racer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/world_pose.h"
#include "engine/render/render_system.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/motorbike_controller.h"

namespace vehicles {

using namespace engine;

namespace {

/// Every transform of a hierarchy, parent before children, children in order.
void DepthFirst(Transform* t, std::vector<Transform*>& out) {
    // Parent first, in child order, so that equal indices mean the same bone in two matching
    // hierarchies.
    out.push_back(t);
    for (int i = 0; i < t->childCount(); ++i)
        DepthFirst(t->GetChild(i), out);
}

/// The fingers under `hand` take the local rotations of those under `reference`.
void CopyFingers(Transform* hand, Transform* reference) {
    if (!hand || !reference) return;
    std::vector<Transform*> mine, ref;
    DepthFirst(hand, mine);
    DepthFirst(reference, ref);
    // The hierarchies should match; where they do not, only the common part is copied.
    const size_t n = std::min(mine.size(), ref.size());
    // Starts at 1 because entry 0 is the hand itself, whose rotation belongs to the grip and must
    // stay.
    for (size_t i = 1; i < n; ++i)
        mine[i]->SetLocalRotation(ref[i]->localRotation());
}

}  // namespace

void IKRacer::Awake() {
    animator = GetComponent<Animator>();
    Transform* root = transform()->root();
    car_controller = root->GetComponent<Car_Controller>();
    bike_controller = root->GetComponent<Motorbike_Controller>();
    carPhysicsController = root->GetComponent<CarPhysicsController>();
    // Read before Update moves the target; the steering offset is added to this fixed value, so it
    // cannot build up from frame to frame.
    if (Transform* look = driverLookTarget.Get()) initialDriverLookX = look->localPosition().x;
}

// The bike is asked before the car. A rider with neither, such as one on a CarPhysicsController
// alone, gets 0 and so does not tuck.
float IKRacer::SpeedFraction() const {
    if (const Motorbike_Controller* bike = bike_controller.Get())
        return bike->topSpeed > 0.0f ? Mathf::Clamp01(bike->currentSpeed / bike->topSpeed) : 0.0f;
    if (const Car_Controller* car = car_controller.Get())
        return car->topSpeed > 0.0f ? Mathf::Clamp01(car->currentSpeed / car->topSpeed) : 0.0f;
    return 0.0f;
}

void IKRacer::Update() {
    // The rider's pose is only seen on drawn frames (the engine skips the IK pass likewise).
    if (!RenderSystem::FramesSeen()) return;
    transform()->SetLocalPosition(seatPosition);
    if (const Car_Controller* car = car_controller.Get())
        steer = car->steerInput;
    else if (const Motorbike_Controller* bike = bike_controller.Get())
        steer = bike->steerInput;
    else if (const CarPhysicsController* physics = carPhysicsController.Get())
        steer = physics->steerInput;
    if (Transform* look = driverLookTarget.Get()) {
        const Vector3 p = look->localPosition();
        const Vector3 goal(initialDriverLookX + steer, p.y, p.z);
        look->SetLocalPosition(glm::mix(p, goal, Mathf::Clamp01(3.0f * Time::deltaTime)));
    }
    if (Animator* anim = animator.Get()) {
        // The tuck shares the bend between the lower back and the chest.
        // The shoulders follow the bars round, so the outer hand keeps its grip at full lock.
        const float bend = tuckAngle * SpeedFraction() * 0.5f;
        const float turn = Mathf::Clamp(steer, -1.0f, 1.0f) * shoulderTurn * 0.5f;
        anim->SetBoneOffset(HumanBodyBones::Spine, Quat::Euler(bend, turn, 0.0f));
        anim->SetBoneOffset(HumanBodyBones::Chest, Quat::Euler(bend, turn, 0.0f));
    }
}

void IKRacer::OnAnimatorIK(int layerIndex) {
    Animator* anim = animator.Get();
    if (!anim) return;
    if (!enableIK) {
        anim->SetIKPositionWeight(AvatarIKGoal::RightHand, 0.0f);
        anim->SetIKRotationWeight(AvatarIKGoal::RightHand, 0.0f);
        anim->SetLookAtWeight(0.0f);
        return;
    }
    Vector3 position;
    Quaternion rotation;
    if (Transform* look = driverLookTarget.Get()) {
        anim->SetLookAtWeight(1.0f);
        WorldPose(*look, position, rotation);
        anim->SetLookAtPosition(position);
    }
    auto pull = [&](AvatarIKGoal goal, Transform* target) {
        anim->SetIKPositionWeight(goal, 1.0f);
        anim->SetIKRotationWeight(goal, 1.0f);
        WorldPose(*target, position, rotation);
        anim->SetIKPosition(goal, position);
        anim->SetIKRotation(goal, rotation);
    };
    // Hands are pulled as a pair: if one target is missing, neither hand gets a new goal here. The
    // feet follow the same rule.
    if (rightHandTarget && leftHandTarget) {
        pull(AvatarIKGoal::RightHand, rightHandTarget.Get());
        pull(AvatarIKGoal::LeftHand, leftHandTarget.Get());
    }
    if (leftFootTarget && rightFootTarget) {
        pull(AvatarIKGoal::LeftFoot, leftFootTarget.Get());
        pull(AvatarIKGoal::RightFoot, rightFootTarget.Get());
    }
}

void IKRacer::LateUpdate() {
    if (!RenderSystem::FramesSeen()) return;
    Animator* anim = animator.Get();
    if (!anim || !leftHandRef || !rightHandRef) return;
    CopyFingers(anim->GetBoneTransform(HumanBodyBones::LeftHand), leftHandRef.Get());
    CopyFingers(anim->GetBoneTransform(HumanBodyBones::RightHand), rightHandRef.Get());
}

}  // namespace vehicles
