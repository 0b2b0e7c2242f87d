/*
 * Checks how a crash becomes sound, from the volume curve to the number of clips started.
 * Collisions are built by hand and passed straight to the handler, so no real impact is needed.
 * The result is read by counting one-shot audio objects in the scenes.
 */
#include <gtest/gtest.h>

#include "audio/sound_manager.h"
#include "engine/physics/collision.h"
#include "vehicle_scene.h"

namespace vehicles_test {
namespace {

// Looks at root objects only and skips those already waiting to be destroyed, so ended sounds do
// not count.
int OneShots() {
    int n = 0;
    for (Scene* scene : SearchScenes())
        for (GameObject* go : scene->GetRootGameObjects())
            if (go->name == "One shot audio" && !go->IsPendingDestroy()) ++n;
    return n;
}

// The relative velocity lies along x alone, so its length is exactly the given speed.
Collision Hit(float speed, int contacts) {
    Collision c;
    c.relativeVelocity = Vector3(speed, 0, 0);
    for (int i = 0; i < contacts; ++i)
        c.contacts.push_back(ContactPoint{Vector3(static_cast<float>(i), 0.5f, 0)});
    return c;
}

TEST(MotorbikeCrash, VolumeRisesFromFiveToOneHundred) {
    struct Case {
        float speed, volume;
    };
    // The rise is linear and clamped at both ends: (52.5 - 5) / 95 gives 0.5.
    for (Case c : {Case{0, 0}, Case{5, 0}, Case{52.5f, 0.5f}, Case{100, 1}, Case{180, 1}})
        EXPECT_FLOAT_EQ(vehicles::Motorbike_Controller::CrashVolume(c.speed), c.volume) << c.speed;
}

TEST(MotorbikeCrash, EachContactOfAHardHitPlaysOneClipAndSoftHitsPlayNone) {
    BikeScene s({}, [] { GameObject::Create("Sound")->AddComponent<audio::SoundManager>(); });
    auto clip = AudioClip::Create("crash", std::vector<float>(4410, 0.1f), 1, 44100);
    s.bike->crashSounds = {clip, clip};
    s.bike->currentSpeed = 50.0f;

    const int before = OneShots();
    // Just under the 5 at which volume starts to rise.
    s.bike->OnCollisionEnter(Hit(4.9f, 3));
    EXPECT_EQ(OneShots(), before);
    s.bike->OnCollisionEnter(Hit(12.0f, 3));
    EXPECT_EQ(OneShots(), before + 3);

    s.bike->crashSounds.clear();  // nothing to play
    s.bike->OnCollisionEnter(Hit(12.0f, 2));
    EXPECT_EQ(OneShots(), before + 3);
}

TEST(MotorbikeCrash, WithoutASoundManagerCollisionsAreSilent) {
    // No extra setup is passed, so this scene creates no sound manager.
    BikeScene s;
    auto clip = AudioClip::Create("crash", std::vector<float>(441, 0.1f), 1, 44100);
    s.bike->crashSounds = {clip};
    s.bike->OnCollisionEnter(Hit(30.0f, 2));
    EXPECT_EQ(OneShots(), 0);
}

}  // namespace
}  // namespace vehicles_test
