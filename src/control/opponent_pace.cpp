#include "control/opponent_pace.h"

#include "control/opponent_control.h"
#include "engine/core/core.h"
#include "vehicles/car_drive.h"
#include "vehicles/motorbike_controller.h"

namespace control {

OpponentPace OpponentPace::For(race::AiDifficulty level) {
    switch (level) {
        case race::AiDifficulty::Easy:
            return {0.9f, 0.85f, 0.85f};
        case race::AiDifficulty::Meduim:
            return {0.95f, 0.93f, 0.93f};
        case race::AiDifficulty::Hard:
        case race::AiDifficulty::Custom:
            break;
    }
    return {};
}

void OpponentPace::Apply(race::AiDifficulty level, engine::GameObject* opponent) {
    if (!opponent || level == race::AiDifficulty::Custom) return;
    const OpponentPace pace = For(level);
    if (auto* bike = opponent->GetComponent<vehicles::Motorbike_Controller>()) {
        bike->topSpeed *= pace.topSpeed;
        bike->engineTorque *= pace.drive;
        bike->boost *= pace.drive;
    }
    if (auto* car = opponent->GetComponent<vehicles::CarDrive>()) {
        car->settings.topSpeedKph *= pace.topSpeed;
        car->settings.motorTorque *= pace.drive;
    }
    if (auto* ai = opponent->GetComponent<OpponentControl>()) ai->cautionAngle *= pace.cautionAngle;
}

}  // namespace control
