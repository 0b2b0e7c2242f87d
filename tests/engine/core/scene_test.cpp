#include <gtest/gtest.h>

#include "harness/game_harness.h"

namespace {

using namespace engine;
using testing_support::GameHarness;

class Survivor : public Component {
    ENGINE_COMPONENT(Survivor)
  public:
    static inline int destroyed = 0;
    void OnDestroy() override { ++destroyed; }
};

void RegisterTestScenes() {
    SceneManager::Register("TestA", [](Scene&) {
        GameObject::Create("Local A")->AddComponent<Survivor>();
        GameObject* keeper = GameObject::Create("Keeper");
        keeper->AddComponent<Survivor>();
    });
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
    Survivor::destroyed = 0;
    ASSERT_TRUE(SceneManager::LoadScene("TestB"));
    EXPECT_NE(nullptr, GameObject::Find("Local A"))
        << "a load takes effect at the end of the frame";
    game.Step();
    EXPECT_EQ("TestB", SceneManager::ActiveSceneName());
    EXPECT_EQ(nullptr, GameObject::Find("Local A"));
    EXPECT_NE(nullptr, GameObject::Find("Keeper"));
    EXPECT_NE(nullptr, GameObject::Find("B3"));
    EXPECT_EQ(1, Survivor::destroyed);
    EXPECT_EQ(1u, FindObjectsOfType<Survivor>().size());
}

TEST(SceneTest, AsyncLoadBuildsInStepsAndReportsProgressUpToOne) {
    GameHarness game;
    RegisterTestScenes();
    game.LoadScene("TestA");
    auto op = SceneManager::LoadSceneAsync("TestB");
    ASSERT_NE(nullptr, op);
    op->allowSceneActivation = false;
    std::vector<float> progress;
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

}  // namespace
