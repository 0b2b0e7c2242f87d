// World poses and lookups by type are kept between calls; these tests change the scene between
// reads in every way that must show through.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/platform/prefs.h"
#include "harness/game_harness.h"

namespace {

using namespace engine;
using testing_support::GameHarness;

// Compares each axis by itself, with a tolerance for float rounding through several rotations;
// `what` names the change that broke the pose.
void ExpectNear(const Vector3& want, const Vector3& got, const std::string& what) {
    EXPECT_NEAR(want.x, got.x, 1e-4f) << what;
    EXPECT_NEAR(want.y, got.y, 1e-4f) << what;
    EXPECT_NEAR(want.z, got.z, 1e-4f) << what;
}

/// The world pose worked out from the local poses up the chain, with nothing cached.
Vector3 FreshPosition(const Transform* t, const Vector3& local = Vector3(0.0f)) {
    Vector3 p = local;
    // Each pass takes the point from one transform's space into its parent's: scale first, then
    // rotation, then offset. With the leaf at (1, 0, 0), the middle at (0, 0, 2) and the root at
    // (3, 1, 0), all unturned, the origin of the leaf becomes (1, 0, 0), then (1, 0, 2), then (4,
    // 1, 2).
    for (; t; t = t->parent())
        p = t->localPosition() + t->localRotation() * (t->localScale() * p);
    return p;
}

// Most changes touch an ancestor and not the leaf itself, so a pose kept in the leaf is right only
// if the change reaches down the chain.
TEST(CachedLookupsTest, WorldPosesFollowEveryChangeUpTheChain) {
    GameHarness game;
    game.BuildScene("Test", [] {});
    Transform* root = GameObject::Create("Root")->transform();
    Transform* mid = GameObject::Create("Mid", root)->transform();
    Transform* leaf = GameObject::Create("Leaf", mid)->transform();
    Transform* other = GameObject::Create("Other")->transform();
    mid->SetLocalPosition({0, 0, 2});
    leaf->SetLocalPosition({1, 0, 0});
    other->SetPosition({50, 0, 0});

    // Run in this order, each on top of the state the earlier ones left. Moving `other` matters
    // only while the leaf hangs under it, so that entry must stay between the two re-parentings.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"root moved",
         [&] {
             root->SetPosition({3, 1, 0});
         }},
        {"root turned", [&] { root->SetRotation(Quat::Euler(0, 90, 0)); }},
        {"root turned on its own axis", [&] { root->Rotate(Vector3(0, 30, 0)); }},
        {"root scaled",
         [&] {
             root->SetLocalScale({2, 2, 2});
         }},
        {"middle turned by euler angles",
         [&] {
             mid->SetLocalEulerAngles({0, 45, 0});
         }},
        {"middle translated",
         [&] {
             mid->Translate({0, 1, 0});
         }},
        {"middle rotated around a point",
         [&] {
             mid->RotateAround({0, 0, 0}, Vec3::up, 20);
         }},
        {"leaf re-parented keeping its world pose", [&] { leaf->SetParent(other, true); }},
        {"new parent moved",
         [&] {
             other->SetPosition({40, 2, 1});
         }},
        {"leaf re-parented keeping its local pose", [&] { leaf->SetParent(mid, false); }},
        {"leaf made a root", [&] { leaf->SetParent(nullptr, false); }},
        {"leaf back under the middle", [&] { leaf->SetParent(mid, false); }},
        {"root moved again",
         [&] {
             root->SetPositionAndRotation({-5, 0, 7}, Quat::Euler(0, 10, 0));
         }},
    };
    for (const auto& [what, change] : changes) {
        // Read everything first so that each transform holds a cached pose.
        (void)leaf->position();
        (void)leaf->rotation();
        (void)leaf->worldToLocalMatrix();
        // A kept pose that this change fails to drop would now be returned by the reads below,
        // while FreshPosition works from the new local values.
        change();
        ExpectNear(FreshPosition(leaf), leaf->position(), what + ": position");
        ExpectNear(FreshPosition(leaf, {0, 0, 1}), leaf->TransformPoint({0, 0, 1}),
                   what + ": TransformPoint");
        // Going out and back must give the same point, which holds only if the world-to-local
        // matrix was renewed together with the pose.
        ExpectNear(Vector3(0, 0, 1), leaf->InverseTransformPoint(leaf->TransformPoint({0, 0, 1})),
                   what + ": InverseTransformPoint");
        // Parent rotations are multiplied on the left on the way up, so the root's turn is applied
        // last. Scale plays no part in the direction of `forward`.
        Quaternion fresh = leaf->localRotation();
        for (const Transform* t = leaf->parent(); t; t = t->parent())
            fresh = t->localRotation() * fresh;
        ExpectNear(fresh * Vec3::forward, leaf->forward(), what + ": forward");
    }
}

// Carries no behaviour; it exists to be looked up by type.
class Marker : public Component {
    ENGINE_COMPONENT(Marker)
};
// Lookups for Marker must return this one too, while a lookup for SpecialMarker must pass over
// plain Markers.
class SpecialMarker : public Marker {
    ENGINE_COMPONENT(SpecialMarker)
};

// Keeps the order of the list, so comparing names checks the order of a lookup as well as its
// content.
std::vector<std::string> Names(const std::vector<Marker*>& list) {
    std::vector<std::string> out;
    for (Marker* m : list)
        out.push_back(m->gameObject()->name);
    return out;
}

TEST(CachedLookupsTest, LookupsByTypeSeeAdditionsDestructionsAndMovesInCreationOrder) {
    GameHarness game;
    game.BuildScene("Test", [] {});
    GameObject* a = GameObject::Create("A");
    a->AddComponent<Marker>();
    GameObject* b = GameObject::Create("B");
    b->AddComponent<SpecialMarker>();
    // This first lookup also fills whatever is kept for the type, so the additions that follow
    // must update or drop it.
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(FindObjectsOfType<Marker>()));
    EXPECT_EQ(b, FindObjectOfType<SpecialMarker>()->gameObject());

    // Added after the first lookup, and a component destroyed on its own.
    GameObject* c = GameObject::Create("C");
    c->AddComponent<Marker>();
    Marker* extra = GameObject::Create("D")->AddComponent<Marker>();
    // Destroys the component only; object D stays in the scene without a Marker.
    Destroy(extra);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D"}), Names(FindObjectsOfType<Marker>()))
        << "a destroyed component stays until the frame ends";
    game.Step();
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Names(FindObjectsOfType<Marker>()));

    // A whole object destroyed, one switched off, and a survivor of scene loads.
    Destroy(a);
    // Inactive objects are left out of a plain lookup but stay known: passing true brings C back,
    // while the destroyed A is gone from both lists.
    c->SetActive(false);
    game.Step();
    EXPECT_EQ((std::vector<std::string>{"B"}), Names(FindObjectsOfType<Marker>()));
    EXPECT_EQ((std::vector<std::string>{"B", "C"}), Names(FindObjectsOfType<Marker>(true)));
    // B outlives the load that follows, whereas C goes with the old scene.
    DontDestroyOnLoad(b);
    game.BuildScene("Next", [] { GameObject::Create("E")->AddComponent<SpecialMarker>(); });
    EXPECT_EQ((std::vector<std::string>{"B", "E"}), Names(FindObjectsOfType<Marker>()))
        << "survivors first, then the loaded scene";
    EXPECT_EQ(nullptr, GameObject::Find("C"));
}

// A remembered component lookup gives what `GetComponent` gives after every change to the
// object's components, and for whichever object it is asked about.
TEST(CachedLookupsTest, ARememberedComponentFollowsAdditionsAndDestructions) {
    GameHarness game;
    game.BuildScene("Test", [] {});
    GameObject* racer = GameObject::Create("Racer");
    CachedComponent<Marker> marker;
    auto same = [&](const char* what) {
        EXPECT_EQ(racer->GetComponent<Marker>(), marker.Of(racer)) << what;
    };
    same("none yet");
    Marker* special = racer->AddComponent<SpecialMarker>();
    same("a derived one added");
    racer->AddComponent<Marker>();
    same("a second one after it");
    Destroy(special);
    game.Step();
    same("the first destroyed");
    GameObject* other = GameObject::Create("Other");
    other->AddComponent<SpecialMarker>();
    EXPECT_EQ(other->GetComponent<Marker>(), marker.Of(other)) << "asked of another object";
    same("asked of the first again");
    Destroy(racer->GetComponent<Marker>());
    game.Step();
    same("the last destroyed");
}

TEST(CachedLookupsTest, PreferenceReadsShowEveryWriteDeleteAndReopen) {
    GameHarness game;
    // Writes and reads alternate on the same key, so a value remembered from the first read would
    // show up as a wrong result after the next write.
    Prefs::SetInt("laps", 3);
    EXPECT_EQ(3, Prefs::GetInt("laps"));
    Prefs::SetInt("laps", 5);
    EXPECT_EQ(5, Prefs::GetInt("laps"));
    Prefs::SetString("laps", "five");
    // Reading a string entry as an integer gives the default of 0, not the 5 read before.
    EXPECT_EQ(0, Prefs::GetInt("laps")) << "now a string";
    EXPECT_EQ("five", Prefs::GetString("laps"));
    // Absence is asked for first on purpose: a remembered "not there" must not survive the write
    // that follows.
    EXPECT_FALSE(Prefs::HasKey("name"));
    Prefs::SetString("name", "Ada");
    EXPECT_TRUE(Prefs::HasKey("name")) << "a key read as absent appears once written";
    Prefs::DeleteKey("name");
    EXPECT_FALSE(Prefs::HasKey("name"));
    Prefs::SetFloat("volume", 0.5f);
    EXPECT_FLOAT_EQ(0.5f, Prefs::GetFloat("volume"));
    // Clears keys that were read as well as keys that were only written.
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("volume"));
    EXPECT_FALSE(Prefs::HasKey("laps"));
    Prefs::SetInt("laps", 7);
    // Switches to an empty store without deleting `laps` first, so the old value can only
    // disappear if remembered values are dropped on the switch.
    Prefs::OpenInMemory();
    EXPECT_FALSE(Prefs::HasKey("laps")) << "another store knows nothing of the old values";
}

}  // namespace
