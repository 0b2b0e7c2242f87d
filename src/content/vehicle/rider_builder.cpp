/*
 * Builds a rider from plain transforms carrying rigid meshes, then hands the skeleton to an IK
 * component that poses it. The bones grow outward from the hips, and in the arms, legs and fingers
 * a joint's offset is the same vector its parent's segment spans, so the pieces meet without gaps.
 * Joints are bound to the animator's humanoid slots as they are made, and the IK component is
 * added once the skeleton is complete. Its goals are bare transforms: the hand goals hang under
 * the handlebars, the foot and look goals under the chassis, so moving those parents moves the
 * goals.
 */
#include "content/vehicle/rider_builder.h"

#include <string>

#include "content/mesh/mesh_objects.h"
#include "engine/anim/animator.h"
#include "engine/core/core.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "vehicles/ik_racer.h"

namespace content {

using namespace engine;

namespace {

const Color kGlove{0.06f, 0.06f, 0.06f, 1};
const Color kVisor{0.05f, 0.08f, 0.12f, 1};

// One set per rider, shared by its bones. There is no boot material: the boots are drawn with
// `glove`.
struct Materials {
    std::shared_ptr<Material> suit, helmet, glove, visor;
};

/// A bone at `offset` from its parent bone, drawing `mesh` (in its own space) if given.
Transform* Bone(const std::string& name, Transform* parent, const Vector3& offset,
                const MeshData* mesh = nullptr, std::shared_ptr<Material> material = nullptr) {
    // The mesh sits on the bone's own object, so it moves rigidly with the joint and no skinning
    // is involved. Without a mesh the bone is a bare joint with no renderer.
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(offset);
    if (mesh) {
        go->AddComponent<MeshFilter>()->SetMesh(ToMesh(*mesh));
        go->AddComponent<MeshRenderer>()->SetMaterial(std::move(material));
    }
    return go->transform();
}

/// A segment from the bone to the point `to` in its space.
MeshData Segment(const Vector3& to, float thickness) {
    // The limb starts at the bone's origin, so rotating the bone swings the segment about its
    // joint rather than about its middle.
    return Shapes::Limb(Vector3(0.0f), to, thickness);
}

/// Fingers (one two-jointed block for the four, and a thumb) under a hand; `side` is +1 for
/// the right hand. The reference hands are the same hierarchy without meshes.
void Fingers(Transform* hand, float side, const Materials* m) {
    const MeshData prox = Segment(Vector3(0, 0, 0.045f), 0.035f);
    const MeshData dist = Segment(Vector3(0, 0, 0.035f), 0.03f);
    const MeshData thumb = Segment(Vector3(-side * 0.01f, 0, 0.04f), 0.025f);
    // Creation order matters: `ReferenceHand` finds these joints by child index, with Fingers1 as
    // child 0 of the hand and Thumb as child 1. The 0.045 offset of Fingers2 is the length of the
    // first finger segment.
    Transform* f1 =
        Bone("Fingers1", hand, Vector3(0, 0, 0.07f), m ? &prox : nullptr, m ? m->glove : nullptr);
    Bone("Fingers2", f1, Vector3(0, 0, 0.045f), m ? &dist : nullptr, m ? m->glove : nullptr);
    // The negated `side` puts the thumb on the inner edge of either hand: x is -0.04 on the right
    // hand and +0.04 on the left.
    Bone("Thumb", hand, Vector3(-side * 0.04f, 0.01f, 0.03f), m ? &thumb : nullptr,
         m ? m->glove : nullptr);
}

/// A grip pose for the reference hands: fingers curled round the bar, thumb under it.
Transform* ReferenceHand(const std::string& name, Transform* parent, float side) {
    Transform* hand = Bone(name, parent, Vector3(0.0f));
    Fingers(hand, side, nullptr);
    // The bends add up down the chain: 70 degrees at the knuckles plus 80 at the second joint
    // leaves the fingertips turned 150 degrees from the hand, which closes them round the bar.
    hand->GetChild(0)->SetLocalRotation(Quat::Euler(70, 0, 0));
    hand->GetChild(0)->GetChild(0)->SetLocalRotation(Quat::Euler(80, 0, 0));
    hand->GetChild(1)->SetLocalRotation(Quat::Euler(40, -side * 30.0f, 0));
    return hand;
}

/// Shoulder, arm, forearm and hand of one side; returns the hand.
Transform* Arm(Animator* anim, Transform* chest, float side, const Materials& m) {
    const bool right = side > 0;
    Transform* shoulder =
        Bone(right ? "RightShoulder" : "LeftShoulder", chest, Vector3(side * 0.06f, 0.18f, 0.08f));
    // Both points are in their parent bone's space. With the joints unrotated, the right wrist
    // ends 0.06 + 0.12 + 0.05 + 0.03 = 0.26 m from the centre line, close to the default grip at
    // 0.3, so the IK has little sideways reach to make up.
    const Vector3 elbow(side * 0.05f, -0.15f, 0.32f), wrist(side * 0.03f, -0.09f, 0.33f);
    const MeshData upperMesh = Segment(elbow, 0.1f), lowerMesh = Segment(wrist, 0.085f);
    const MeshData handMesh = Shapes::Box(Vector3(0.08f, 0.04f, 0.1f));
    Transform* upper = Bone(right ? "RightUpperArm" : "LeftUpperArm", shoulder,
                            Vector3(side * 0.12f, 0, 0), &upperMesh, m.suit);
    Transform* lower =
        Bone(right ? "RightLowerArm" : "LeftLowerArm", upper, elbow, &lowerMesh, m.suit);
    Transform* hand = Bone(right ? "RightHand" : "LeftHand", lower, wrist, &handMesh, m.glove);
    Fingers(hand, side, &m);
    using B = HumanBodyBones;
    // Only these four joints get an animator slot. The fingers stay unbound here and take their
    // pose from the reference hands.
    anim->SetBone(right ? B::RightShoulder : B::LeftShoulder, shoulder);
    anim->SetBone(right ? B::RightUpperArm : B::LeftUpperArm, upper);
    anim->SetBone(right ? B::RightLowerArm : B::LeftLowerArm, lower);
    anim->SetBone(right ? B::RightHand : B::LeftHand, hand);
    return hand;
}

/// Thigh, shin and boot of one side.
void Leg(Animator* anim, Transform* hips, float side, const Materials& m) {
    const bool right = side > 0;
    // Chosen to rest near the pegs. For the right leg the offsets sum to (0.15, -0.48, 0.2) from
    // the hips; with the motorbike's seat at (0, 0.86, -0.32) and the hips 0.06 above it, the
    // ankle lands at (0.15, 0.44, -0.12), about 3 cm from the peg at (0.17, 0.42, -0.12).
    const Vector3 knee(side * 0.08f, -0.08f, 0.36f), ankle(side * -0.04f, -0.4f, -0.16f);
    const MeshData thigh = Segment(knee, 0.14f), shin = Segment(ankle, 0.11f);
    const MeshData boot = [] {
        MeshData b = Shapes::Box(Vector3(0.1f, 0.1f, 0.24f));
        // Shifts the boot forward and down so the ankle pivot lies nearer the heel than the toe.
        b.Transform(Vector3(0, -0.02f, 0.05f), Quat::identity);
        return b;
    }();
    Transform* upper = Bone(right ? "RightUpperLeg" : "LeftUpperLeg", hips,
                            Vector3(side * 0.11f, 0, 0), &thigh, m.suit);
    Transform* lower = Bone(right ? "RightLowerLeg" : "LeftLowerLeg", upper, knee, &shin, m.suit);
    Transform* foot = Bone(right ? "RightFoot" : "LeftFoot", lower, ankle, &boot, m.glove);
    using B = HumanBodyBones;
    anim->SetBone(right ? B::RightUpperLeg : B::LeftUpperLeg, upper);
    anim->SetBone(right ? B::RightLowerLeg : B::LeftLowerLeg, lower);
    anim->SetBone(right ? B::RightFoot : B::LeftFoot, foot);
}

/// A goal object under `parent` at `position` with `rotation`, in the parent's space.
Transform* Target(const std::string& name, Transform* parent, const Vector3& position,
                  const Quaternion& rotation = Quat::identity) {
    Transform* t = GameObject::Create(name, parent)->transform();
    t->SetLocalPosition(position);
    t->SetLocalRotation(rotation);
    return t;
}

}  // namespace

vehicles::IKRacer* BuildRider(Transform* chassis, const RiderLook& look,
                              const RiderMounts& mounts) {
    Materials m{ColourMaterial(look.suit), ColourMaterial(look.helmet), ColourMaterial(kGlove),
                ColourMaterial(kVisor)};
    GameObject* rider = GameObject::Create("Rider", chassis);
    // The rider's origin is the seat point itself, and the same value goes to `seatPosition`
    // below, so the two must stay equal.
    rider->transform()->SetLocalPosition(mounts.seat);
    auto* anim = rider->AddComponent<Animator>();

    using B = HumanBodyBones;
    const MeshData pelvis = Shapes::Box(Vector3(0.3f, 0.16f, 0.22f));
    Transform* hips = Bone("Hips", rider->transform(), Vector3(0, 0.06f, 0), &pelvis, m.suit);
    // The body leans forward over the tank; the spine and chest carry the torso.
    const MeshData lower = Segment(Vector3(0, 0.16f, 0.1f), 0.3f);
    const MeshData upper = Segment(Vector3(0, 0.2f, 0.12f), 0.34f);
    Transform* spine = Bone("Spine", hips, Vector3(0, 0.06f, 0), &lower, m.suit);
    // This offset is the end point of the `lower` segment. From hips to neck the joints rise 0.44
    // and advance 0.23, a forward lean of about 28 degrees.
    Transform* chest = Bone("Chest", spine, Vector3(0, 0.16f, 0.1f), &upper, m.suit);
    const MeshData neckMesh = Segment(Vector3(0, 0.08f, 0.03f), 0.09f);
    Transform* neck = Bone("Neck", chest, Vector3(0, 0.22f, 0.13f), &neckMesh, m.suit);
    const MeshData helmet = Shapes::Sphere(0.15f, 8, 12);
    Transform* head = Bone("Head", neck, Vector3(0, 0.14f, 0.04f), &helmet, m.helmet);
    MeshData visor = Shapes::Box(Vector3(0.22f, 0.08f, 0.06f));
    // Pushes the visor's front face to z = 0.13 + 0.03 = 0.16, just outside the helmet's 0.15
    // radius; any less and the sphere would swallow it.
    visor.Transform(Vector3(0, 0.01f, 0.13f), Quat::identity);
    Bone("Visor", head, Vector3(0.0f), &visor, m.visor);
    anim->SetBone(B::Hips, hips);
    anim->SetBone(B::Spine, spine);
    anim->SetBone(B::Chest, chest);
    anim->SetBone(B::Neck, neck);
    anim->SetBone(B::Head, head);
    Arm(anim, chest, -1.0f, m);
    Arm(anim, chest, 1.0f, m);
    Leg(anim, hips, -1.0f, m);
    Leg(anim, hips, 1.0f, m);

    auto* ik = rider->AddComponent<vehicles::IKRacer>();
    ik->animator = anim;
    ik->seatPosition = mounts.seat;
    // Without handlebars no hand targets are made and those two fields keep their defaults; the
    // feet and the gaze are still set up.
    if (Transform* bars = mounts.handlebars) {
        // Palms down on the grips, fingers pointing forward and round the bar.
        const Quaternion grip = Quat::Euler(20, 0, 0);
        ik->leftHandTarget =
            Target("LeftHandTarget", bars, Vector3(-mounts.gripHalfWidth, 0.02f, -0.04f), grip);
        ik->rightHandTarget =
            Target("RightHandTarget", bars, Vector3(mounts.gripHalfWidth, 0.02f, -0.04f), grip);
    }
    // Pegs belong to the chassis, so the feet stay put while the bars turn.
    ik->leftFootTarget = Target("LeftFootTarget", chassis, mounts.leftPeg);
    ik->rightFootTarget = Target("RightFootTarget", chassis, mounts.rightPeg);
    ik->driverLookTarget =
        Target("DriverLookTarget", chassis, mounts.seat + Vector3(0, 0.55f, 6.0f));
    // The grip pose the fingers copy; no meshes, never drawn.
    ik->leftHandRef = ReferenceHand("LeftHandRef", rider->transform(), -1.0f);
    // The reference hands sit under the rider and not under the real hands, so the IK moving an
    // arm does not disturb the pose being copied.
    ik->rightHandRef = ReferenceHand("RightHandRef", rider->transform(), 1.0f);
    return ik;
}

}  // namespace content
