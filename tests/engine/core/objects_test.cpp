/*
 * Runs small scenes through GameHarness to pin down how long objects live, what Instantiate copies
 * and which objects the lookups return. Linked supplies the cases a copy has to handle: a link
 * into its own hierarchy, one out of it, one to itself and links inside a list. Destruction takes
 * effect as frames are stepped, so the tests check a Ref both before and after a step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "harness/game_harness.h"

namespace {

using namespace engine;
using testing_support::GameHarness;

/// A component with links inside and outside its hierarchy and a list of records.
class Linked : public Component {
    ENGINE_COMPONENT(Linked)
  public:
    // A Ref nested in a list element, so retargeting has to reach into vectors and not just direct
    // fields.
    struct Frame {
        Vector3 position;
        Ref<Transform> at;
    };
    Ref<Transform> inside;
    Ref<GameObject> outside;
    Ref<Linked> self;
    std::vector<Frame> frames;
    // Instantiate copies this count like other fields, and the copy's own Awake then adds one.
    int awakes = 0;
    void Awake() override { ++awakes; }
};

TEST(ObjectsTest, RefResolvesUntilTheEndOfTheFrameAndNeverToARecycledSlot) {
    GameHarness game;
    game.BuildScene("Test", [] {});
    // Watches the victim from LateUpdate, which still runs in the frame of the Destroy and before
    // the object goes away.
    class Probe : public Component {
        ENGINE_COMPONENT(Probe)
      public:
        Ref<GameObject> target;
        bool seenInLateUpdate = false;
        void LateUpdate() override { seenInLateUpdate = static_cast<bool>(target); }
    };
    GameObject* victim = GameObject::Create("Victim");
    Probe* probe = GameObject::Create("Probe")->AddComponent<Probe>();
    probe->target = victim;
    Ref<GameObject> ref = victim;
    Destroy(victim);
    EXPECT_TRUE(ref) << "still there until the frame ends";
    // One whole frame: Probe's LateUpdate sees the victim, and the removal follows.
    game.Step();
    EXPECT_TRUE(probe->seenInLateUpdate);
    EXPECT_FALSE(ref);
    EXPECT_EQ(nullptr, GameObject::Find("Victim"));
    // A hundred new objects make it likely that the victim's slot is taken again, so ref must tell
    // the old occupant from the new one.
    for (int i = 0; i < 100; ++i)
        GameObject::Create("Newcomer");
    EXPECT_FALSE(ref) << "a reused slot does not revive an old reference";

    GameObject* later = GameObject::Create("Later");
    Ref<GameObject> laterRef = later;
    // The delay counts in game time: at 0.4 s the object is still there, at 0.6 s it is gone.
    Destroy(later, 0.5f);
    game.StepSeconds(0.4f);
    EXPECT_TRUE(laterRef);
    game.StepSeconds(0.2f);
    EXPECT_FALSE(laterRef);
}

TEST(ObjectsTest, InstantiateCopiesTheHierarchyAndRetargetsInsideReferences) {
    GameHarness game;
    GameObject* world = nullptr;
    GameObject* original = nullptr;
    game.BuildScene("Test", [&] {
        world = GameObject::Create("World");
        original = GameObject::Create("Bike");
        original->tag = "Player";
        GameObject* wheel = GameObject::Create("Wheel", original->transform());
        wheel->transform()->SetLocalPosition(Vector3(0, 0.3f, 1));
        auto* linked = original->AddComponent<Linked>();
        linked->inside = wheel->transform();
        linked->outside = world;
        linked->self = linked;
        // One frame links to the wheel and one to nothing, so a null link goes through the copy
        // too.
        linked->frames = {{Vector3(1, 2, 3), wheel->transform()}, {Vector3(4, 5, 6), nullptr}};
    });
    GameObject* copy = Instantiate(original, Vector3(10, 0, 0), Quat::Euler(0, 90, 0));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("Bike(Clone)", copy->name);
    EXPECT_EQ("Player", copy->tag);
    auto* a = original->GetComponent<Linked>();
    auto* b = copy->GetComponent<Linked>();
    ASSERT_NE(nullptr, b);
    // With the original awake once, the copy reads 2: the copied 1 plus its own Awake. Waking
    // before the copy would have the count overwritten.
    EXPECT_EQ(a->awakes + 1, b->awakes) << "fields are copied, then the copy wakes";
    Transform* copiedWheel = copy->transform()->Find("Wheel");
    ASSERT_NE(nullptr, copiedWheel);
    EXPECT_EQ(copiedWheel, b->inside.Get());
    EXPECT_EQ(world, b->outside.Get()) << "references outside the copy stay";
    EXPECT_EQ(b, b->self.Get());
    ASSERT_EQ(2u, b->frames.size());
    // The link in the list must lead to the copied wheel, not to the original's.
    EXPECT_EQ(copiedWheel, b->frames[0].at.Get());
    b->frames.push_back({});
    EXPECT_EQ(2u, a->frames.size()) << "lists are copied, not shared";
    // A yaw of 90 turns local +z into +x, so the wheel sits at 10 + 1 = 11.
    EXPECT_NEAR(11.0f, copiedWheel->position().x, 1e-4f);  // local (0,0.3,1) turned by 90°

    // Copies of templates start active; the template itself never wakes.
    Resources::RegisterTemplate("Test/Thing", [] {
        GameObject* t = GameObject::Create("Thing");
        t->AddComponent<Linked>();
        return t;
    });
    GameObject* templ = Resources::Load("Test/Thing");
    ASSERT_NE(nullptr, templ);
    EXPECT_FALSE(templ->activeSelf());
    EXPECT_EQ(0, templ->GetComponent<Linked>()->awakes);
    // Loading again returns the same template object instead of building another, so changes to a
    // template would show in later copies.
    EXPECT_EQ(templ, Resources::Load("Test/Thing"));
    EXPECT_EQ(nullptr, Resources::Load("Test/Nothing"));
    GameObject* thing = Instantiate(templ, Vec3::zero, Quat::identity);
    EXPECT_TRUE(thing->activeInHierarchy());
    EXPECT_EQ(1, thing->GetComponent<Linked>()->awakes);
    // The three are the original, its copy and the thing. The template has a Linked as well but is
    // not counted.
    EXPECT_EQ(3u, FindObjectsOfType<Linked>().size()) << "templates are not part of the scene";
}

TEST(ObjectsTest, LookupsByTypeNameAndTagSkipInactiveObjects) {
    GameHarness game;
    game.BuildScene("Test", [] {
        GameObject::Create("One")->AddComponent<Linked>();
        GameObject* two = GameObject::Create("Two");
        two->AddComponent<Linked>();
        two->tag = "FinishLine";
        GameObject* hidden = GameObject::Create("Hidden");
        hidden->AddComponent<Linked>();
        // Sharing the tag with Two means that only the inactive state can keep this object out of
        // the tag lookups.
        hidden->tag = "FinishLine";
        hidden->SetActive(false);
    });
    EXPECT_EQ(2u, FindObjectsOfType<Linked>().size());
    // Passing true includes inactive objects, which adds Hidden.
    EXPECT_EQ(3u, FindObjectsOfType<Linked>(true).size());
    EXPECT_EQ("One", FindObjectOfType<Linked>()->gameObject()->name);
    EXPECT_EQ("Two", GameObject::FindWithTag("FinishLine")->name);
    EXPECT_EQ(1u, GameObject::FindGameObjectsWithTag("FinishLine").size());
    EXPECT_EQ(nullptr, GameObject::Find("Hidden"));
}

}  // namespace
