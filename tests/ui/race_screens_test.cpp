// Racer labels and pointers, screen fades, the race screens' controls and keys, and the race
// controller's calls into the interface.
#include <gtest/gtest.h>

#include "audio/sound_manager.h"
#include "cameras/child_camera_position.h"
#include "cameras/player_camera.h"
#include "data/player_data.h"
#include "data/pref_keys.h"
#include "engine/audio/audio_listener.h"
#include "engine/ads/house_ad_service.h"
#include "engine/platform/prefs.h"
#include "engine/render/camera.h"
#include "engine/text/text_mesh.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "harness/input_script.h"
#include "replay/replay_manager.h"
#include "ui/pause_settings.h"
#include "ui/race_screen_keys.h"
#include "ui/race_ui_fixture.h"
#include "ui/racer_name.h"
#include "ui/racer_pointer.h"

namespace {

using namespace engine;
using race::RaceManager;
using State = RaceManager::RaceState;
using Type = RaceManager::RaceType;
using testing_support::RaceUiFixture;

/// A label from the shipped template seated on racer `index`.
hud::RacerName* SeatLabel(RaceUiFixture& f, int index) {
    GameObject* copy = Instantiate(f.race->racerName.Get(), Vec3::zero, Quat::identity);
    auto* label = copy->GetComponent<hud::RacerName>();
    label->target = f.racers[static_cast<size_t>(index)]->transform();
    label->Initialize();
    return label;
}

bool LabelShown(hud::RacerName* label) {
    return label->racerName->gameObject()->activeSelf();
}

TEST(RacerLabels, DistanceAheadRankAndStateRules) {
    RaceUiFixture f(Type::Circuit, 3, 2);  // player third
    f.SetState(State::Racing);
    Transform* me = f.player->transform();
    me->SetPosition(Vec3::zero);
    hud::RacerName* second = SeatLabel(f, 1);
    hud::RacerName* first = SeatLabel(f, 0);
    // The label rides 1.5 m up and 0.5 m forward of its racer; place the racer so that the
    // label is `distance` metres from the player.
    auto placeSecond = [&](float distance) {
        const Vector3 o = second->positionOffset;
        f.racers[1]->transform()->SetPosition(
            Vector3(0.0f, 0.0f, std::sqrt(distance * distance - o.y * o.y) - o.z));
    };
    f.racers[0]->transform()->SetPosition(Vector3(0.0f, 0.0f, 5.0f));
    const float visible = second->visibleDistance;
    placeSecond(visible + 1.0f);
    f.game.Step();
    EXPECT_FALSE(LabelShown(second));
    placeSecond(visible - 0.01f);
    f.game.Step();
    EXPECT_TRUE(LabelShown(second));
    // OnlyRankAhead: the leader, close ahead but not directly ahead of a third-placed player,
    // never shows.
    EXPECT_FALSE(LabelShown(first));
    f.racers[1]->transform()->SetPosition(Vector3(0.0f, 0.0f, -10.0f));
    f.game.Step();
    EXPECT_FALSE(LabelShown(second));

    placeSecond(12.9f);
    f.game.Step();
    EXPECT_EQ(second->racerDistance->text(), "12M");
    EXPECT_EQ(second->racerName->text(), "Rider 1");
    EXPECT_EQ(second->racerPosition->text(), "2");

    first->displayMode = hud::RacerName::DisplayMode::AlwaysDisplay;
    f.game.Step();
    EXPECT_TRUE(LabelShown(first));
    for (State s : {State::Paused, State::Complete, State::StartingGrid}) {
        f.SetState(s);
        f.game.Step();
        EXPECT_FALSE(LabelShown(first));
        EXPECT_FALSE(LabelShown(second));
    }
}

// A marker rides a fixed height above its racer, up and down hills, so on a climbing road it
// never drops onto the road ahead; and only the overhead map draws it.
// Seen through a chase camera at 1280x720, the name reads at a steady size from 5 to 40 m: it
// grows with the distance, within its limits, and stays square to the view.
TEST(RacerLabels, ReadableFromFiveToFortyMetres) {
    RaceUiFixture f(Type::Circuit, 2, 1);
    f.SetState(State::Racing);
    f.player->transform()->SetPosition(Vec3::zero);
    GameObject* eye = GameObject::Create("ChaseCamera");
    eye->tag = "MainCamera";
    auto* camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 62.0f;
    eye->transform()->SetPosition(Vector3(0.0f, 2.0f, -3.5f));
    eye->transform()->SetEulerAngles(Vector3(5.0f, 0.0f, 0.0f));
    hud::RacerName* label = SeatLabel(f, 0);
    const float tanHalf = std::tan(glm::radians(camera->fieldOfView * 0.5f));
    float previous = 0.0f;
    for (float metres : {5.0f, 10.0f, 20.0f, 40.0f}) {
        SCOPED_TRACE(metres);
        // The label this far from the camera, a little off to the side.
        f.racers[0]->transform()->SetPosition(Vector3(1.5f, 0.0f, metres - 3.5f - 0.5f));
        f.game.Step();
        ASSERT_TRUE(LabelShown(label));
        const float d =
            Vec3::Distance(label->transform()->position(), eye->transform()->position());
        TextMesh* name = label->racerName.Get();
        const float lineHeight = static_cast<float>(name->fontSize) * name->characterSize / 10.0f *
                                 name->transform()->lossyScale().y;
        const float pixels = lineHeight / (2.0f * d * tanHalf) * 720.0f;
        EXPECT_GE(pixels, 16.0f);
        EXPECT_LE(pixels, 40.0f);
        EXPECT_GE(name->transform()->lossyScale().y, previous) << "never shrinks farther off";
        previous = name->transform()->lossyScale().y;
        // Square to the view: the text's plane faces along the camera's forward axis.
        EXPECT_GT(Vec3::Dot(name->transform()->forward(), eye->transform()->forward()), 0.999f);
    }
    EXPECT_FLOAT_EQ(label->ScaleAt(1.0f), label->minScale);
    EXPECT_FLOAT_EQ(label->ScaleAt(400.0f), label->maxScale);
}

TEST(RacerPointers, FollowTheirRacersHeightAndHeading) {
    RaceUiFixture f(Type::Circuit, 2);
    Transform* racer = f.racers[1]->transform();
    racer->SetPosition(Vector3(4.0f, 10.0f, 2.0f));
    GameObject* copy = Instantiate(f.race->opponentPointer.Get(), Vec3::zero, Quat::identity);
    copy->GetComponent<hud::RacerPointer>()->target = racer;
    f.game.Step();
    EXPECT_NEAR(copy->transform()->position().y, 35.0f, 1e-4f);
    // Down a hill and up a climb, leaning and turned: the marker follows flat, 25 m over it.
    for (float y : {-5.0f, 60.0f}) {
        racer->SetPosition(Vector3(40.0f, y, 80.0f));
        racer->SetEulerAngles(Vector3(15.0f, 90.0f, 30.0f));
        f.game.Step();
        const Vector3 at = copy->transform()->position();
        EXPECT_NEAR(at.x, 40.0f, 1e-4f);
        EXPECT_NEAR(at.y, y + 25.0f, 1e-4f);
        EXPECT_NEAR(at.z, 80.0f, 1e-4f);
        const Vector3 forward = copy->transform()->forward();
        EXPECT_NEAR(forward.y, 0.0f, 1e-4f);
    }
    const int layer = Layers::NameToLayer("Minimap");
    ASSERT_GE(layer, 0);
    for (Transform* part : copy->transform()->children())
        EXPECT_EQ(part->gameObject()->layer, layer);
}

TEST(ScreenFades, FadeOutRefusesAVisibleImageAndClearsFromTransparent) {
    RaceUiFixture f(Type::Circuit);
    engine::ui::Image* fade = f.ui->screenFade.Get();
    // The scene-start fade: opaque at once, clear after 2 s at the default speed.
    f.game.StepSeconds(1.0f);
    EXPECT_NEAR(fade->color.a, 0.5f, 0.03f);
    f.ui->StartCoroutine(f.ui->ScreenFadeOut(5.0f));  // half visible: nothing starts
    f.game.StepSeconds(0.2f);
    EXPECT_NEAR(fade->color.a, 0.4f, 0.03f);
    f.game.StepSeconds(1.0f);
    EXPECT_LE(fade->color.a, 0.0f);
    f.ui->StartCoroutine(f.ui->ScreenFadeOut(0.5f));
    EXPECT_GT(fade->color.a, 0.99f);
}

TEST(RaceControls, ExitFromPauseResumesFadesForOneSecondAndLoadsTheMenu) {
    RaceUiFixture f(Type::Circuit);
    const std::string menu = f.ui->menuScene;
    SceneManager::Register(menu, [](Scene&) { GameObject::Create("MenuMarker"); });
    f.game.StepSeconds(2.1f);
    f.SetState(State::Racing);
    f.ui->PauseResume();
    ASSERT_EQ(Time::timeScale, 0.0f);
    f.ui->Exit();
    EXPECT_EQ(f.race->_raceState, State::Racing);
    EXPECT_EQ(Time::timeScale, 1.0f);
    f.game.StepSeconds(0.9f);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "UiTrack");
    f.game.StepSeconds(0.2f);
    EXPECT_EQ(SceneManager::ActiveSceneName(), menu);
    EXPECT_NE(GameObject::Find("MenuMarker"), nullptr);
}

TEST(RaceControls, RateOpensTheStorePageAndPaysEachTime) {
    RaceUiFixture f(Type::Circuit);
    data::PlayerData::currency = 0;
    Prefs::SetInt(data::kCurrency, 0);  // the starting grant spent
    f.ui->Rate();
    const int once = data::PlayerData::currency;
    EXPECT_GE(once, 500);
    EXPECT_LE(once, 1999);
    f.ui->Rate();
    EXPECT_GE(data::PlayerData::currency - once, 500);
    EXPECT_EQ(Prefs::GetInt(data::kIsRate), 1);
    EXPECT_TRUE(f.game.log().Contains("Store page : market://details?id=com.leanline.game"));
}

TEST(RaceControls, KeysPauseResumeAndPressTheFocusedButton) {
    RaceUiFixture f(Type::Circuit);
    testing_support::InputScript input(f.game);
    f.SetState(State::Racing);
    input.HoldKey(KeyCode::Escape, 1);
    EXPECT_EQ(f.race->_raceState, State::Paused);
    auto* keys = f.ui->GetComponent<hud::RaceScreenKeys>();
    f.game.Step();
    ASSERT_NE(keys->focused(), nullptr);
    EXPECT_EQ(keys->focused()->gameObject()->name, "ResumeButton");
    input.HoldKey(KeyCode::DownArrow, 1);
    EXPECT_EQ(keys->focused()->gameObject()->name, "RestartButton");
    input.HoldKey(KeyCode::UpArrow, 1);
    input.HoldKey(KeyCode::Return, 1);  // Resume
    EXPECT_EQ(f.race->_raceState, State::Racing);
    EXPECT_EQ(Time::timeScale, 1.0f);
    // The controller's Start pauses too.
    const int pad = input.events().ConnectController("Test Pad");
    input.HoldControllerButton(pad, ControllerButton::Start, 1);
    EXPECT_EQ(f.race->_raceState, State::Paused);
}

// The replay panel shows the running speed and the pause, and its controls answer keys and
// pad buttons as taps.
TEST(RaceControls, ReplayKeysPressTheControlsAndThePanelMarksTheSpeed) {
    RaceUiFixture f(Type::Circuit);
    auto* replay = f.race->gameObject()->AddComponent<replay::ReplayManager>();
    replay::ReplayManager::instance = replay;
    testing_support::InputScript input(f.game);
    const int pad = input.events().ConnectController("Test Pad");
    f.SetState(State::Complete);
    f.SetState(State::Replay);
    f.game.Step();
    auto marked = [&] {
        std::vector<int> speeds;
        for (const auto& m : f.ui->replayControls.marks)
            if (m.mark->activeInHierarchy()) speeds.push_back(m.speed);
        return speeds;
    };
    struct Step {
        const char* what;
        std::function<void()> press;
        int speed;
        const char* status;
        const char* pauseLabel;
    };
    const Step steps[] = {
        {"2", [&] { input.HoldKey(KeyCode::Alpha2, 1); }, 2, "REPLAY  2x", "PAUSE"},
        {"Right", [&] { input.HoldKey(KeyCode::RightArrow, 1); }, 4, "REPLAY  4x", "PAUSE"},
        {"RB", [&] { input.HoldControllerButton(pad, ControllerButton::RB, 1); }, 1, "REPLAY",
         "PAUSE"},
        {"Space", [&] { input.HoldKey(KeyCode::Space, 1); }, 0, "REPLAY  PAUSED", "PLAY"},
        {"pad X", [&] { input.HoldControllerButton(pad, ControllerButton::X, 1); }, 1, "REPLAY",
         "PAUSE"},
        {"LB", [&] { input.HoldControllerButton(pad, ControllerButton::LB, 1); }, -2,
         "REPLAY  << 2x", "PAUSE"},
        {"Left", [&] { input.HoldKey(KeyCode::LeftArrow, 1); }, 1, "REPLAY", "PAUSE"},
    };
    for (const Step& s : steps) {
        s.press();
        f.game.Step();
        EXPECT_EQ(replay->PlaybackSpeed, s.speed) << s.what;
        EXPECT_EQ(RaceUiFixture::TextOf(f.ui->replayControls.status), s.status) << s.what;
        EXPECT_EQ(RaceUiFixture::TextOf(f.ui->replayControls.pauseLabel), s.pauseLabel) << s.what;
        EXPECT_EQ(marked(), s.speed == 1 ? std::vector<int>{} : std::vector<int>{s.speed})
            << s.what;
    }
    // Escape leaves the replay for the results, and does not pause anything on the way.
    input.HoldKey(KeyCode::Escape, 1);
    EXPECT_EQ(f.race->_raceState, State::Complete);
    EXPECT_EQ(Time::timeScale, 1.0f);
}

/// A player camera following the fixture's player, whose vehicle has one view point.
cameras::PlayerCamera* AddPlayerCamera(RaceUiFixture& f) {
    GameObject* view = GameObject::Create("TankView", f.player->transform());
    view->AddComponent<cameras::ChildCameraPosition>();
    GameObject* go = GameObject::Create("PlayerCamera");
    go->AddComponent<Camera>();
    auto* camera = go->AddComponent<cameras::PlayerCamera>();
    f.game.Step(2);
    return camera;
}

// The pause screen's settings: stored under the garage's keys as they change, shown beside
// their controls, kept in range, reached by keys, and applied to the running race.
TEST(PauseSettings, ChangesAreStoredShownAndApplied) {
    RaceUiFixture f(Type::Circuit);
    testing_support::InputScript input(f.game);
    GameObject::Create("SoundManager")->AddComponent<audio::SoundManager>();
    cameras::PlayerCamera* camera = AddPlayerCamera(f);
    f.SetState(State::Racing);
    f.ui->PauseResume();
    f.game.Step();
    auto* settings = f.ui->pausePanel->GetComponent<hud::PauseSettings>();
    ASSERT_NE(settings, nullptr);
    auto shown = [](const Ref<engine::ui::Text>& t) { return RaceUiFixture::TextOf(t); };
    EXPECT_EQ(shown(settings->musicValue), "100%");
    EXPECT_EQ(shown(settings->tiltValue), "1.00x");
    EXPECT_EQ(shown(settings->controlsValue), "KEYS");
    EXPECT_EQ(shown(settings->cameraValue), "CHASE");

    struct Tap {
        const char* control;
        int times;
        const char* key;
        float stored;
        const char* text;
        Ref<engine::ui::Text> hud::PauseSettings::*value;
    };
    const Tap taps[] = {
        {"MusicDown", 3, data::kMusicVolume, 0.7f, "70%", &hud::PauseSettings::musicValue},
        {"MusicUp", 5, data::kMusicVolume, 1.0f, "100%", &hud::PauseSettings::musicValue},
        {"EffectsDown", 12, data::kEffectsVolume, 0.0f, "0%", &hud::PauseSettings::effectsValue},
        {"TiltUp", 1, data::kTiltSensitivity, 1.25f, "1.25x", &hud::PauseSettings::tiltValue},
        {"TiltUp", 9, data::kTiltSensitivity, 2.0f, "2.00x", &hud::PauseSettings::tiltValue},
        {"TiltDown", 9, data::kTiltSensitivity, 0.5f, "0.50x", &hud::PauseSettings::tiltValue},
    };
    for (const Tap& t : taps) {
        for (int i = 0; i < t.times; ++i)
            ASSERT_TRUE(input.TapUi(t.control)) << t.control;
        EXPECT_FLOAT_EQ(Prefs::GetFloat(t.key), t.stored) << t.control;
        EXPECT_EQ(shown(settings->*t.value), t.text) << t.control;
    }
    EXPECT_FLOAT_EQ(AudioListener::effectsVolume(), 0.0f);
    EXPECT_EQ(f.race->_raceState, State::Paused) << "nothing above resumed the race";

    // The controls step round keys (a desktop's default), touch, tilt and automatic
    // acceleration with the garage's keys.
    ASSERT_TRUE(input.TapUi("ControlsButton"));
    EXPECT_EQ(shown(settings->controlsValue), "TOUCH");
    ASSERT_TRUE(input.TapUi("ControlsButton"));
    EXPECT_EQ(shown(settings->controlsValue), "TILT");
    EXPECT_EQ(Prefs::GetInt(data::kControls), 2);
    EXPECT_EQ(Prefs::GetString(data::kMobileControlType), "Tilt");
    ASSERT_TRUE(input.TapUi("ControlsButton"));
    EXPECT_EQ(shown(settings->controlsValue), "AUTO");
    EXPECT_EQ(Prefs::GetString(data::kAutoAcceleration), "True");

    // The camera's next view, kept for the next race.
    ASSERT_TRUE(input.TapUi("CameraButton"));
    EXPECT_EQ(shown(settings->cameraValue), "TANK");
    EXPECT_EQ(camera->index, 0);
    EXPECT_EQ(Prefs::GetInt(data::kCameraView), 0);

    // The keys reach the settings too: down past the race's three buttons to "-" of the music.
    auto* keys = f.ui->GetComponent<hud::RaceScreenKeys>();
    for (int i = 0; i < 3; ++i)
        input.HoldKey(KeyCode::DownArrow, 1);
    ASSERT_NE(keys->focused(), nullptr);
    EXPECT_EQ(keys->focused()->gameObject()->name, "MusicDown");
    input.HoldKey(KeyCode::Return, 1);
    EXPECT_FLOAT_EQ(Prefs::GetFloat(data::kMusicVolume), 0.9f);
}

TEST(PauseSettings, AStoredCameraViewIsTheNextRacesFirst) {
    // A view the vehicle does not have leaves the chase view.
    for (const auto& [stored, index] : {std::pair{0, 0}, std::pair{3, -1}}) {
        RaceUiFixture f(Type::Circuit);
        Prefs::SetInt(data::kCameraView, stored);
        EXPECT_EQ(AddPlayerCamera(f)->index, index) << stored;
    }
}

// A house ad over the paused race takes the keys: the Escape that closes it does not resume
// the race, the next one does.
TEST(RaceControls, KeysThatCloseAFullScreenAdAreNotTheRaces) {
    RaceUiFixture f(Type::Circuit);
    testing_support::InputScript input(f.game);
    HouseAdService::Options o;
    o.cap = AdFrequencyCap::Off();
    o.fillRate = 1.0f;
    o.minDelay = o.maxDelay = 0.1f;
    auto* house = f.game.engine().AddSystem(std::make_unique<HouseAdService>(o));
    AdServices::Install(house, nullptr);
    auto ad = house->CreateInterstitialAd("unit/i");
    ad->LoadAd(AdRequest{});
    f.game.StepSeconds(0.3f);
    f.SetState(State::Racing);
    input.HoldKey(KeyCode::Escape, 1);
    ASSERT_EQ(f.race->_raceState, State::Paused);
    ad->Show();
    f.game.Step();
    input.HoldKey(KeyCode::Escape, 1);  // before its close control: nothing
    EXPECT_NE(house->onScreen(), nullptr);
    EXPECT_EQ(f.race->_raceState, State::Paused);
    for (float t = 0; t < 3.2f; t += 0.02f)
        f.game.Step(1, 0.02f);
    input.HoldKey(KeyCode::Escape, 1);
    f.game.Step();
    EXPECT_EQ(house->onScreen(), nullptr);
    EXPECT_EQ(f.race->_raceState, State::Paused);
    input.HoldKey(KeyCode::Escape, 1);
    EXPECT_EQ(f.race->_raceState, State::Racing);
    AdServices::Uninstall(house);
}

TEST(RaceWiring, CountdownTextsThenGoClearedASecondLater) {
    RaceUiFixture f(Type::Circuit);
    f.race->StartCoroutine(f.race->Countdown(0.0f));
    EXPECT_TRUE(RaceUiFixture::Shown(f.ui->racePanel));
    std::vector<std::string> seen;
    f.game.StepUntil(
        [&] {
            const std::string t = RaceUiFixture::TextOf(f.ui->racingUI.countdown);
            if (!t.empty() && (seen.empty() || seen.back() != t)) seen.push_back(t);
            return f.race->raceStarted;
        },
        10.0f);
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "2", "1", "GO!"}));
    f.game.StepSeconds(0.95f);
    EXPECT_EQ(RaceUiFixture::TextOf(f.ui->racingUI.countdown), "GO!");
    f.game.StepSeconds(0.1f);
    EXPECT_EQ(RaceUiFixture::TextOf(f.ui->racingUI.countdown), "");
}

TEST(RaceWiring, PlayerEliminatedShowsTheFailPanelAndTheMessage) {
    RaceUiFixture f(Type::Elimination);
    f.SetState(State::Racing);
    f.race->KnockoutRacer(f.player.Get());
    f.game.Step();
    EXPECT_TRUE(RaceUiFixture::Shown(f.ui->failRacePanel));
    EXPECT_EQ(f.ui->failTitle->text, "ELIMINATED");
    EXPECT_EQ(f.ui->failReason->text, "You were eliminated from the race.");
    EXPECT_EQ(RaceUiFixture::TextOf(f.ui->racingUI.raceInfo), "You eliminated.");
}

TEST(RaceWiring, FinishHidesTheHudButTheFinishedTextAndShowsRewards) {
    RaceUiFixture f(Type::Circuit);
    f.SetState(State::Racing);
    f.race->raceRewards = {{1500, "HornetUnlocked", "HarbourUnlocked"}};
    Prefs::SetInt("HarbourUnlocked", 1);  // already unlocked: not shown again
    f.race->EndRace(1);
    f.game.Step();
    EXPECT_EQ(RaceUiFixture::TextOf(f.ui->racingUI.finishedText), "RACE COMPLETED");
    EXPECT_TRUE(f.ui->racingUI.finishedText->gameObject()->activeInHierarchy());
    EXPECT_FALSE(f.ui->racingUI.rank->gameObject()->activeInHierarchy());
    EXPECT_FALSE(f.ui->vehicleUI.needle->gameObject()->activeInHierarchy());
    EXPECT_EQ(f.ui->rewardTexts.rewardCurrency->text, "You won : 1,500 Cr for 1st place");
    // The store key names the item; the player reads the item.
    EXPECT_EQ(f.ui->rewardTexts.rewardVehicle->text, "You Unlocked : Hornet");
    EXPECT_EQ(f.ui->rewardTexts.rewardTrack->text, "");
    f.game.StepSeconds(3.1f);
    EXPECT_TRUE(RaceUiFixture::Shown(f.ui->raceCompletePanel));
    EXPECT_FALSE(RaceUiFixture::Shown(f.ui->racePanel));
}

}  // namespace
