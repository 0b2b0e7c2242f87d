#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/game_harness.h"

namespace {

using namespace engine;
using testing_support::GameHarness;

// Set only while a test body runs. Recorder tests it for null because its components can still get
// OnDisable and OnDestroy when the harness is torn down, after TearDown has cleared it.
std::vector<std::string>* gCalls = nullptr;

/// Records every hook it gets, tagged with its name.
class Recorder : public Component {
    ENGINE_COMPONENT(Recorder)
  public:
    std::string tagName = "R";
    int updates = 0;
    int starts = 0;
    // Tells whether an object built after this one could be found from Start, that is, whether the
    // scene was complete by then.
    bool sawOtherOnStart = false;
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override {
        Note("Start");
        ++starts;
        sawOtherOnStart = GameObject::Find("Late") != nullptr;
    }
    void Update() override {
        ++updates;
        Note("Update");
    }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }

  private:
    // Produces entries such as "R.Awake". The tag is read at the moment of the call, so a tag set
    // after a hook ran does not change that hook's entry.
    void Note(const char* hook) {
        if (gCalls) gCalls->push_back(tagName + "." + hook);
    }
};

/// Records the engine phases that belong to services.
class PhaseRecorder : public EngineSystem {
  public:
    void PollInput() override { gCalls->push_back("input"); }
    void FixedStep(float) override { gCalls->push_back("physics"); }
    void Render(float) override { gCalls->push_back("render"); }
    void UpdateAudio(float) override { gCalls->push_back("audio"); }
};

// Puts one repeating call and one coroutine on the same object, to show where in a frame each of
// them runs.
class Scheduled : public Component {
    ENGINE_COMPONENT(Scheduled)
  public:
    void Start() override {
        StartCoroutine(Run());
        // Delay and interval are both 1 ms, no longer than the shortest frame the tests step.
        InvokeRepeating(
            "call", [] { gCalls->push_back("invoke"); }, 0.001f, 0.001f);
    }
    // Waits before it logs, so starting the coroutine adds no entry; each later resumption adds
    // one.
    Routine Run() {
        for (;;) {
            co_await NextFrame();
            gCalls->push_back("routine");
        }
    }
};

class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override { gCalls = &calls; }
    void TearDown() override { gCalls = nullptr; }
    // Declared before `game`, so it is destroyed after it. TearDown runs before either goes.
    std::vector<std::string> calls;
    GameHarness game;
};

TEST_F(LifecycleTest, AwakeWaitsForTheBuiltSceneAndStartRunsOnceBeforeTheFirstUpdate) {
    Recorder* early = nullptr;
    game.BuildScene("Test", [&] {
        // Inside the build nothing wakes yet, which also leaves time to set the tag of the second
        // recorder on the line that creates it.
        early = GameObject::Create("Early")->AddComponent<Recorder>();
        EXPECT_TRUE(calls.empty()) << "Awake must wait until the scene is built";
        GameObject::Create("Late")->AddComponent<Recorder>()->tagName = "L";
    });
    // Each component gets Awake and OnEnable as a pair before the next one wakes, in order of
    // creation.
    EXPECT_EQ((std::vector<std::string>{"R.Awake", "R.OnEnable", "L.Awake", "L.OnEnable"}), calls);
    calls.clear();
    game.Step(3, 0.001f);  // frames shorter than a physics step: no FixedUpdate yet
    // Within a frame a phase finishes for all components before the next begins: both Starts, then
    // both Updates, then both LateUpdates. Start appears in the first of the three frames only.
    EXPECT_EQ((std::vector<std::string>{"R.Start", "L.Start", "R.Update", "L.Update",
                                        "R.LateUpdate", "L.LateUpdate", "R.Update", "L.Update",
                                        "R.LateUpdate", "L.LateUpdate", "R.Update", "L.Update",
                                        "R.LateUpdate", "L.LateUpdate"}),
              calls);
    EXPECT_TRUE(early->sawOtherOnStart);

    // Outside a scene build, AddComponent wakes the component at once.
    calls.clear();
    GameObject::Create("Runtime")->AddComponent<Recorder>()->tagName = "X";
    // The entries say R although the tag is set to X on the line above: both hooks ran inside
    // AddComponent, before the assignment.
    EXPECT_EQ((std::vector<std::string>{"R.Awake", "R.OnEnable"}), calls);
}

TEST_F(LifecycleTest, ActivationAndEnabledDriveEnableDisableAndUpdates) {
    Recorder* child = nullptr;
    GameObject* parent = nullptr;
    game.BuildScene("Test", [&] {
        parent = GameObject::Create("Parent");
        // Switched off before the child exists, so the child is never active during the build.
        parent->SetActive(false);
        child = GameObject::Create("Child", parent->transform())->AddComponent<Recorder>();
    });
    EXPECT_TRUE(calls.empty()) << "components under an inactive parent do not wake";
    parent->SetActive(true);
    EXPECT_EQ((std::vector<std::string>{"R.Awake", "R.OnEnable"}), calls);
    game.Step();
    EXPECT_EQ(1, child->updates);

    calls.clear();
    child->SetEnabled(false);
    game.Step(5);
    EXPECT_EQ(1, child->updates) << "a disabled component gets no update calls";
    child->SetEnabled(true);
    parent->SetActive(false);
    // The calls come straight from SetEnabled and SetActive, with no frame needed. The last
    // OnDisable is caused by the parent while the child itself stays enabled, which is why
    // activating the parent is enough to resume updates.
    EXPECT_EQ((std::vector<std::string>{"R.OnDisable", "R.OnEnable", "R.OnDisable"}), calls);
    game.Step(5);
    EXPECT_EQ(1, child->updates);
    parent->SetActive(true);
    game.Step();
    EXPECT_EQ(2, child->updates);
    // Start belongs to the component's first active frame and is not repeated when it is switched
    // on again.
    EXPECT_EQ(1, child->starts);
}

TEST_F(LifecycleTest, StartWaitsForEnablingOrActivationAndKeepsTheAwakeOrder) {
    Recorder *a = nullptr, *b = nullptr, *c = nullptr;
    GameObject* holder = nullptr;
    game.BuildScene("Test", [&] {
        a = GameObject::Create("A")->AddComponent<Recorder>();
        b = GameObject::Create("B")->AddComponent<Recorder>();
        holder = GameObject::Create("Holder");
        c = GameObject::Create("C", holder->transform())->AddComponent<Recorder>();
        a->tagName = "A", b->tagName = "B", c->tagName = "C";
    });
    // Awoken, then switched off before their first frame: Start waits.
    a->SetEnabled(false);
    b->SetEnabled(false);
    holder->SetActive(false);
    // Drops the entries for waking and switching off, so that the next check sees only what the
    // four frames add.
    calls.clear();
    game.Step(4);
    EXPECT_TRUE(calls.empty());

    // Switched on in the other order within one frame: Start still follows the order of waking.
    b->SetEnabled(true);
    a->SetEnabled(true);
    // Removes the two OnEnable entries, which came in the order B, A; what remains to compare is
    // the order of the frame itself.
    calls.clear();
    game.Step(1, 0.001f);
    EXPECT_EQ((std::vector<std::string>{"A.Start", "B.Start", "A.Update", "B.Update",
                                        "A.LateUpdate", "B.LateUpdate"}),
              calls);

    // A parent coming back on starts what waited under it, before its first update.
    calls.clear();
    // C.OnEnable is logged by this call, before the frame; the step then runs C.Start ahead of the
    // updates, including those of A and B.
    holder->SetActive(true);
    game.Step(1, 0.001f);
    // Stops the test here if the list is too short to be indexed below.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ("C.OnEnable", calls[0]);
    EXPECT_EQ("C.Start", calls[1]);
    EXPECT_EQ(1, a->starts);
    EXPECT_EQ(1, b->starts);
    EXPECT_EQ(1, c->starts);
    EXPECT_EQ(1, c->updates);
}

/// Overrides Update only; its subclass inherits it.
class Ticker : public Component {
    ENGINE_COMPONENT(Ticker)
  public:
    int ticks = 0;
    void Update() override { ++ticks; }
};
class DerivedTicker final : public Ticker {
    ENGINE_COMPONENT(DerivedTicker)
};
class Quiet final : public Component {
    ENGINE_COMPONENT(Quiet)
};

TEST_F(LifecycleTest, HooksAClassNeverDeclaresAreKnownEmptyAndInheritedOnesRun) {
    EXPECT_EQ(7, Quiet().InheritedHooks());
    EXPECT_EQ(6, Ticker().InheritedHooks()) << "Update is declared, the other two are not";
    EXPECT_EQ(6, DerivedTicker().InheritedHooks()) << "Update comes from the parent class";
    EXPECT_TRUE(Quiet().InheritsStart());
    EXPECT_FALSE(Recorder().InheritsStart());
    DerivedTicker* derived = nullptr;
    game.BuildScene("Test", [&] {
        derived = GameObject::Create("D")->AddComponent<DerivedTicker>();
        GameObject::Create("Q")->AddComponent<Quiet>();
    });
    game.Step(3);
    EXPECT_EQ(3, derived->ticks);
}

TEST_F(LifecycleTest, LookupsByTypeFindDerivedClassesAndOnlyThem) {
    GameObject* both = nullptr;
    GameObject* base = nullptr;
    game.BuildScene("Test", [&] {
        both = GameObject::Create("Both");
        both->AddComponent<Quiet>();
        // Added ahead of the plain Ticker on purpose, so the first match for Ticker is an object
        // of the derived class.
        both->AddComponent<DerivedTicker>();
        both->AddComponent<Ticker>();
        base = GameObject::Create("Base");
        base->AddComponent<Ticker>();
    });
    // Asked twice, so the second answer comes from what the first one learnt.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(both->GetComponent<Ticker>(), both->GetComponent<DerivedTicker>())
            << "the first component that is a Ticker is the derived one";
        EXPECT_EQ(2u, both->GetComponents<Ticker>().size());
        EXPECT_EQ(1u, both->GetComponents<DerivedTicker>().size());
        // The relation holds one way only: a plain Ticker does not answer a lookup for
        // DerivedTicker.
        EXPECT_EQ(nullptr, base->GetComponent<DerivedTicker>());
        EXPECT_NE(nullptr, base->GetComponent<Ticker>());
        EXPECT_EQ(nullptr, base->GetComponent<Quiet>());
    }
}

TEST_F(LifecycleTest, FrameRunsThePhasesInTheDocumentedOrder) {
    game.engine().AddSystem(std::make_unique<PhaseRecorder>());
    game.BuildScene("Test", [&] {
        GameObject::Create("A")->AddComponent<Recorder>();
        GameObject::Create("S")->AddComponent<Scheduled>();
    });
    GameObject* doomed = GameObject::Find("A");
    // Uses up the Start calls and sets the coroutine and the repeating call going, so the next
    // frame shows only the regular phases.
    game.Step(1, 0.001f);  // Start frame
    calls.clear();
    // The object still gets its fixed, normal and late updates in the coming frame; the actual
    // removal falls between LateUpdate and rendering.
    Destroy(doomed);
    game.Step(1, 0.0105f);  // exactly one physics step
    // The repeating call appears once although the frame spans ten of its 1 ms intervals, and it
    // comes ahead of the coroutine.
    EXPECT_EQ((std::vector<std::string>{"input", "R.FixedUpdate", "physics", "R.Update", "invoke",
                                        "routine", "R.LateUpdate", "R.OnDisable", "R.OnDestroy",
                                        "render", "audio"}),
              calls);
}

TEST_F(LifecycleTest, HookErrorsAreLoggedAndTheFrameGoesOn) {
    // Every way game code is called back, throwing a standard error or anything else: each is
    // one line naming the component and its object, and the frame (and the other objects) go on.
    class Thrower : public Component {
        ENGINE_COMPONENT(Thrower)
      public:
        int waitsPassed = 0;
        void Start() override {
            Invoke(
                "Later", [] { throw 42; }, 0.0f);
            StartCoroutine(Failing());
            StartCoroutine(BadWait());
        }
        void Update() override { throw std::runtime_error("boom"); }
        Routine Failing() {
            co_await NextFrame();
            throw std::logic_error("broken sequence");
        }
        Routine BadWait() {
            co_await WaitUntil([]() -> bool { throw "not a std::exception"; });
            ++waitsPassed;
        }
    };
    Recorder* after = nullptr;
    Thrower* thrower = nullptr;
    game.BuildScene("Test", [&] {
        thrower = GameObject::Create("T")->AddComponent<Thrower>();
        after = GameObject::Create("R")->AddComponent<Recorder>();
    });
    game.Step(3);
    EXPECT_EQ(3, after->updates);
    EXPECT_EQ(0, thrower->waitsPassed);
    const std::pair<const char*, int> lines[] = {
        {"Thrower.Update on 'T' stopped on an error: boom", 3},  // once a frame
        {"Thrower.Later on 'T' stopped on an unknown error", 1},
        {"Thrower.timed sequence on 'T' stopped on an error: broken sequence", 1},
        {"Thrower.WaitUntil on 'T' stopped on an unknown error", 1}};
    for (const auto& [line, count] : lines)
        EXPECT_EQ(count, game.log().Count(line)) << line;
    EXPECT_EQ(0u, game.engine().scheduler().RunningCount()) << "a failed wait ends its sequence";
}
}  // namespace
