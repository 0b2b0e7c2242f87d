#include "flow/load_level.h"

#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "data/session.h"
#include "flow/level_table.h"
#include "race/race_manager.h"

namespace flow {

using namespace engine;

// The career table wins when the track matches: level 9 on Cragholm Pass shows its environment 1.
// On another track level 2 shows variant 2, while level 9 falls through to the random number.
int LoadLevel::VariantFor(int level, const std::string& scene, int random) {
    if (level >= 0 && level < LevelTable::kLevels && scene == LevelTable::Get(level).track)
        return LevelTable::Get(level).environment;
    return level >= 0 && level <= 4 ? level : random;
}

void LoadLevel::Awake() {
    const bool night = data::Session::daynighttime != 0;
    if (night && nightSky) RenderSettings::skybox = nightSky;
    if (!night && daySky) RenderSettings::skybox = daySky;
    if (GameObject* d = DayEnv.Get()) d->SetActive(!night);
    if (GameObject* n = NightEnv.Get()) n->SetActive(night);

    const int level = data::Session::levelNo;
    const std::string scene = gameObject()->scene() ? gameObject()->scene()->name() : "";
    careerLevel_ = data::Session::careerRace && level >= 0 && level < LevelTable::kLevels &&
                   scene == LevelTable::Get(level).track;
    shownVariant = VariantFor(level, scene, Random::Range(0, 5));
    for (size_t i = 0; i < Levels.size(); ++i)
        if (GameObject* set = Levels[i].Get()) set->SetActive(static_cast<int>(i) == shownVariant);

    const auto& looks = night ? nightLooks : dayLooks;
    if (shownVariant < 0 || shownVariant >= static_cast<int>(looks.size())) return;
    const EnvironmentLook& look = looks[static_cast<size_t>(shownVariant)];
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::ExponentialSquared;
    RenderSettings::fogColor = look.fogColor;
    RenderSettings::fogDensity = look.fogDensity;
    RenderSettings::ambientSkyColor = look.ambientSky;
    RenderSettings::ambientGroundColor = look.ambientGround;
    if (Light* light = (night ? moon : sun).Get()) {
        light->transform()->SetRotation(Quat::Euler(look.sunEuler));
        light->color = look.sunColor;
        light->intensity = look.sunIntensity;
    }
}

void LoadLevel::Start() {
    // A career level's race pays by its own table: more the further the player has come, and
    // the vehicle or track it promises to the winner. Any other race keeps the track's own.
    race::RaceManager* race = race::RaceManager::instance.Get();
    if (!careerLevel_ || !race) return;
    const int level = data::Session::levelNo;
    const LevelInfo& info = LevelTable::Get(level);
    race->raceRewards.clear();
    for (int position = 1; position <= 3; ++position) {
        race::RaceRewards r;
        r.currency = LevelTable::RewardCurrency(level, position);
        if (position == 1) {
            r.vehicleUnlock = info.vehicleUnlock;
            r.trackUnlock = info.trackUnlock;
        }
        race->raceRewards.push_back(r);
    }
}

}  // namespace flow
