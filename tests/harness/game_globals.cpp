#include "harness/game_globals.h"

#include "cameras/player_camera.h"
#include "cameras/reflection.h"
#include "control/player_control.h"
#include "data/player_data.h"
#include "data/session.h"
#include "garage/daily_reward.h"
#include "garage/menu_manager.h"
#include "replay/replay_manager.h"

namespace testing_support {

namespace {
// The values the game starts with, taken before any test runs (all are constant-initialised).
const auto kInputType = control::PlayerControl::defaultInputType;
const int kStartingCurrency = data::PlayerData::startingCurrency;
}  // namespace

void ResetGameGlobals() {
    data::Session::Reset();
    garage::MenuManager::rewardType = 0;
    control::PlayerControl::autopilot = false;
    control::PlayerControl::defaultInputType = kInputType;
    control::PlayerControl::inputTypeFromCommandLine = false;
    garage::DailyReward::dayOverride.reset();
    data::PlayerData::startingCurrency = kStartingCurrency;
    data::PlayerData::currency = 0;
    replay::ReplayManager::pendingPlayback.reset();
    replay::ReplayManager::playbackError.clear();
    cameras::PlayerCamera::replayPlaying = nullptr;
    cameras::Reflection::s_InsideRendering = false;
}

}  // namespace testing_support
