/*
 * Carries the garage's stored choices over to the player's vehicle in the race. Update looks for
 * the player each frame until one with race statistics exists, then calls Apply once. Apply finds
 * the vehicle by name, paints its parts and swaps the wheel meshes, and for a motorbike multiplies
 * the performance figures by the bought upgrades. Looks are stored under the vehicle's name, but
 * upgrades under its index in vehicleNames, so reordering that list would hand upgrades to other
 * vehicles.
 */
#include "garage/garage_loadout.h"

#include <algorithm>

#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "race/statistics.h"
#include "vehicles/motorbike_controller.h"

namespace garage {

using namespace engine;

namespace {

// Collects t itself and everything below it, parents before children.
void Descendants(Transform* t, std::vector<Transform*>& out) {
    out.push_back(t);
    for (int i = 0; i < t->childCount(); ++i)
        Descendants(t->GetChild(i), out);
}

/// The upgrade steps bought for a stat (0..10; an edited save cannot make more of it).
float Steps(const char* key, int vehicle) {
    // The stat is stored as a fraction: 0.3 gives 3 steps, and 2.5 is cut to 1 and gives 10.
    return std::clamp(Prefs::GetFloat(key + std::to_string(vehicle), 0.0f), 0.0f, 1.0f) * 10.0f;
}

void Paint(Transform* part, const Color& c) {
    if (auto* r = part->GetComponent<MeshRenderer>())
        if (auto m = r->material()) m->SetColor(c);
}

}  // namespace

void GarageLoadout::Update() {
    if (applied) return;
    GameObject* player = GameObject::FindWithTag("Player");
    if (player && player->GetComponent<race::Statistics>()) Apply(player);
}

void GarageLoadout::Apply(GameObject* player) {
    // Set before any check, so a player with an unknown vehicle is not tried again every frame.
    // Apply does not test the flag itself; a second call would multiply the upgrades in twice.
    applied = true;
    if (!player) return;
    auto* stats = player->GetComponent<race::Statistics>();
    const std::string vehicle = stats ? stats->racerDetails.vehicleName : "";
    const auto it = std::find(vehicleNames.begin(), vehicleNames.end(), vehicle);
    if (it == vehicleNames.end()) return;
    const int index = static_cast<int>(it - vehicleNames.begin());
    const size_t v = static_cast<size_t>(index);

    // Looks: the stored choice, when it is one of ours.
    auto chosen = [&](const char* key,
                      const std::vector<std::vector<Color>>& looks) -> const Color* {
        // The default of -1 means no choice was stored; the result is then null and the part keeps
        // its own colour. The tables are indexed by look first, then by vehicle.
        const int look = Prefs::GetInt(key + vehicle, -1);
        if (look < 0 || static_cast<size_t>(look) >= looks.size() ||
            v >= looks[static_cast<size_t>(look)].size())
            return nullptr;
        return &looks[static_cast<size_t>(look)][v];
    };
    const Color* body = chosen(data::kCurrentBodyColor, bodyColors);
    const Color* rim = chosen(data::kCurrentRim, rimColors);
    int wheelSet = Prefs::GetInt(data::kSelectdRim, 0);
    auto* bike = player->GetComponent<vehicles::Motorbike_Controller>();
    const auto& sets = bike ? wheelSets : carWheelSets;
    // Set 0 stands for the wheels the vehicle already has. A higher set counts only if it exists
    // in this vehicle's list and its own key holds 1.
    if (wheelSet < 0 || static_cast<size_t>(wheelSet) >= sets.size() ||
        (wheelSet > 0 && Prefs::GetInt(data::kRims + std::to_string(wheelSet), 0) != 1))
        wheelSet = 0;
    std::vector<Transform*> parts;
    Descendants(player->transform(), parts);
    for (Transform* part : parts) {
        const std::string& name = part->gameObject()->name;
        if (body && (name == bodyPart || name == carBodyPart)) Paint(part, *body);
        if (name == rimPart) {
            if (rim) Paint(part, *rim);
            if (wheelSet > 0 && sets[static_cast<size_t>(wheelSet)])
                if (auto* filter = part->GetComponent<MeshFilter>())
                    filter->SetMesh(sets[static_cast<size_t>(wheelSet)]);
        }
    }

    // Other vehicles get the looks only; the upgrades below act on the motorbike's controller.
    if (!bike) return;
    // The bonus grows linearly: at 0.02 per step, 5 steps multiply the torque by 1.1.
    bike->engineTorque *= 1.0f + torquePerStep * Steps(data::kAccelerationUpgrade, index);
    bike->boost *= 1.0f + torquePerStep * Steps(data::kAccelerationUpgrade, index);
    const float brakes = 1.0f + brakePerStep * Steps(data::kBrakingUpgrade, index);
    bike->brakeTorque *= brakes;
    bike->brakeForce *= brakes;
    bike->maxSteerAngle *= 1.0f + steerPerStep * Steps(data::kHandlingUpgrade, index);
    const float speedScale = 1.0f + topSpeedPerStep * Steps(data::kTopSpeed, index);
    bike->topSpeed *= speedScale;
    // After the bike's own start-up its derived limits are set already; scale them too.
    if (bike->topspeedCache > 0.0f) {
        bike->topspeedCache *= speedScale;
        bike->speedLimit = bike->topspeedCache;
        // topSpeed is already scaled here and the nitro's share is added unscaled: 100 with a
        // scale of 1.2 and 30 of nitro gives 150, not 156.
        bike->nitroTopSpeed = bike->topSpeed + bike->nitroAddedSpeed;
        for (float& g : bike->gearSpeeds)
            g *= speedScale;
    }
}

}  // namespace garage
