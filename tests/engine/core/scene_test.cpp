#include <gtest/gtest.h>

#include "harness/game_harness.h"

namespace {

using namespace engine;
using testing_support::GameHarness;

class Survivor : public Component {
    ENGINE_COMPONENT(Survivor)
  public:
    // Static, so the count outlives the destroyed components. It also carries over between tests
    // and has to be reset before counting.
    static inline int destroyed = 0;
    void OnDestroy() override { ++destroyed; }
};

void RegisterTestScenes() {
    SceneManager::Register("TestA", [](Scene&) {
        GameObject::Create("Local A")->AddComponent<Survivor>();
        GameObject* keeper = GameObject::Create("Keeper");
        keeper->AddComponent<Survivor>();
    });
    // Given as a list of steps instead of one function, so that an async load can spread the
    // building over frames.
    SceneManager::Register("TestB", std::vector<SceneBuildStep>{
                                        [](Scene&) { GameObject::Create("B1"); },
                                        [](Scene&) { GameObject::Create("B2"); },
                                        [](Scene&) { GameObject::Create("B3"); },
                                    });
}

TEST(SceneTest, LoadKeepsOnlyDontDestroyOnLoadObjects) {
    GameHarness game;
    RegisterTestScenes();
    game.LoadScene("TestA");
    EXPECT_EQ("TestA", SceneManager::ActiveSceneName());
    DontDestroyOnLoad(GameObject::Find("Keeper"));
    // Reset after TestA is in place, so that only destruction caused by the next load is counted.
    Survivor::destroyed = 0;
    ASSERT_TRUE(SceneManager::LoadScene("TestB"));
    EXPECT_NE(nullptr, GameObject::Find("Local A"))
        << "a load takes effect at the end of the frame";
    game.Step();
    EXPECT_EQ("TestB", SceneManager::ActiveSceneName());
    EXPECT_EQ(nullptr, GameObject::Find("Local A"));
    EXPECT_NE(nullptr, GameObject::Find("Keeper"));
    EXPECT_NE(nullptr, GameObject::Find("B3"));
    // Only Local A's component is destroyed; Keeper's survives and is the one found below.
    EXPECT_EQ(1, Survivor::destroyed);
    EXPECT_EQ(1u, FindObjectsOfType<Survivor>().size());
}

TEST(SceneTest, AsyncLoadBuildsInStepsAndReportsProgressUpToOne) {
    GameHarness game;
    RegisterTestScenes();
    game.LoadScene("TestA");
    auto op = SceneManager::LoadSceneAsync("TestB");
    ASSERT_NE(nullptr, op);
    // Holds the finished scene back: progress stops at 0.9 and TestA stays active until this is
    // set to true.
    op->allowSceneActivation = false;
    std::vector<float> progress;
    // Five frames are enough for the three build steps, and the first reading must still be below
    // 0.9.
    for (int i = 0; i < 5; ++i) {
        game.Step();
        progress.push_back(op->progress);
    }
    EXPECT_FLOAT_EQ(0.9f, progress.back()) << "built and waiting for activation";
    EXPECT_LT(progress.front(), 0.9f);
    EXPECT_EQ("TestA", SceneManager::ActiveSceneName());
    EXPECT_FALSE(op->isDone);
    op->allowSceneActivation = true;
    game.Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(1.0f, op->progress);
    EXPECT_EQ("TestB", SceneManager::ActiveSceneName());
    EXPECT_EQ(SceneManager::BuildIndexOf("TestB"), SceneManager::GetActiveScene()->buildIndex());
}

TEST(SceneTest, UnknownScenesAreAMessageNotACrash) {
    GameHarness game;
    RegisterTestScenes();
    game.LoadScene("TestA");
    EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
    EXPECT_FALSE(SceneManager::LoadScene(999));
    EXPECT_EQ(nullptr, SceneManager::LoadSceneAsync("Nowhere"));
    EXPECT_FALSE(game.engine().LoadSceneNow("Nowhere"));
    game.Step();
    EXPECT_EQ("TestA", SceneManager::ActiveSceneName());
    EXPECT_TRUE(game.log().Contains("Unknown scene \"Nowhere\". Known scenes: "));
    EXPECT_TRUE(game.log().Contains("TestA"));
}

TEST(SceneTest, ABuildStepThatThrowsLeavesWhatItBuiltAndSaysSo) {
    GameHarness game;
    SceneManager::Register("Broken", [](Scene&) {
        GameObject::Create("Built first")->AddComponent<Survivor>();
        throw 7;  // not even a std::exception
    });
    EXPECT_TRUE(game.engine().LoadSceneNow("Broken"));
    game.Step();
    EXPECT_EQ("Broken", SceneManager::ActiveSceneName());
    EXPECT_NE(nullptr, GameObject::Find("Built first"));
    EXPECT_EQ(1, game.log().Count("Building scene 'Broken' stopped on an unknown error"));
}

// An object belongs to the scene of its root, however it got under that root.
class Woken : public Component {
    ENGINE_COMPONENT(Woken)
  public:
    static inline int awoken = 0;
    void Awake() override { ++awoken; }
};

std::vector<std::string> ChildNames(GameObject* go) {
    std::vector<std::string> names;
    for (Transform* c : go->transform()->children())
        names.push_back(c->gameObject()->name);
    return names;
}

TEST(SceneTest, ObjectsLiveAndDieWithTheSceneOfTheirRoot) {
    GameHarness game;
    RegisterTestScenes();
    // A scene that hangs one of its objects under the survivor while it is built.
    SceneManager::Register("TestC", [](Scene&) {
        GameObject::Create("C local");
        GameObject::Create("Built under keeper", GameObject::Find("Keeper")->transform())
            ->AddComponent<Woken>();
    });
    game.LoadScene("TestA");
    GameObject* keeper = GameObject::Find("Keeper");
    DontDestroyOnLoad(keeper);
    Scene* persistent = game.engine().persistentScene();

    // Made under the survivor while the garage-like scene is active: it survives with it.
    GameObject* banner = GameObject::Create("Banner", keeper->transform());
    banner->AddComponent<Survivor>();
    GameObject* badge = GameObject::Create("Badge", banner->transform());
    EXPECT_EQ(persistent, banner->scene());
    EXPECT_EQ(persistent, badge->scene());
    // Re-parented from the active scene to the survivor: it moves along.
    GameObject* moved = GameObject::Find("Local A");
    moved->transform()->SetParent(keeper->transform());
    EXPECT_EQ(persistent, moved->scene());
    // The other way: a survivor's child hung under a scene object dies with that scene.
    GameObject* local = GameObject::Create("Scene holder");
    GameObject* lent = GameObject::Create("Lent", keeper->transform());
    lent->AddComponent<Survivor>();
    lent->transform()->SetParent(local->transform());
    EXPECT_EQ(game.engine().activeScene(), lent->scene());
    // Detached, an object stays in the scene it was in (now its own root).
    GameObject* freed = GameObject::Create("Freed", keeper->transform());
    freed->transform()->SetParent(nullptr);
    EXPECT_EQ(persistent, freed->scene());
    game.Step();

    Survivor::destroyed = 0;
    Woken::awoken = 0;
    ASSERT_TRUE(SceneManager::LoadScene("TestC"));
    game.Step();
    EXPECT_EQ(1, Survivor::destroyed) << "only the lent child went with its scene";
    EXPECT_EQ(nullptr, GameObject::Find("Lent"));
    EXPECT_EQ(nullptr, GameObject::Find("Scene holder"));
    ASSERT_EQ((std::vector<std::string>{"Banner", "Local A", "Built under keeper"}),
              ChildNames(keeper));
    EXPECT_EQ(std::vector<std::string>{"Badge"}, ChildNames(banner));
    EXPECT_NE(nullptr, GameObject::Find("Freed"));
    GameObject* built = GameObject::Find("Built under keeper");
    EXPECT_EQ(persistent, built->scene());
    EXPECT_EQ(1, Woken::awoken) << "an object moved out of a scene being built is awoken";
    EXPECT_EQ(3u, FindObjectsOfType<Survivor>().size()) << "keeper, banner, local A";

    // The next load leaves the survivor's children as they are; the scene's own objects go.
    ASSERT_TRUE(SceneManager::LoadScene("TestB"));
    game.Step();
    EXPECT_EQ(nullptr, GameObject::Find("C local"));
    EXPECT_EQ(3, keeper->transform()->childCount());
    // Destroying a child under the survivor leaves no entry behind.
    Destroy(banner);
    game.Step();
    EXPECT_EQ((std::vector<std::string>{"Local A", "Built under keeper"}), ChildNames(keeper));
    EXPECT_EQ(nullptr, GameObject::Find("Badge"));
}

}  // namespace
