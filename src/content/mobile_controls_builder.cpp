/*
 * Lays out two full-canvas panels of on-screen driving buttons and hands both to one manager. Pad
 * makes a single button: a coloured card that carries a control action and a centred label. Panel
 * calls it for every button, placing each by an offset from a bottom corner, and its flag decides
 * whether the left side steers or holds the brakes. BuildMobileControls makes the canvas and the
 * manager first, then fills in the two panel pointers.
 */
#include "content/mobile_controls_builder.h"

#include <string>

#include "control/mobile_control_manager.h"
#include "control/ui_button.h"
#include "engine/core/core.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_style.h"

namespace content {

using namespace engine;
using control::ButtonAction;
using engine::ui::UiStyle;
namespace build = engine::ui::build;

namespace {

// Canvas units (the canvas is 1080 high). The minimap takes the bottom-left 24..324 and the
// speedometer the bottom-right 40..400, so the pads sit beside them.
constexpr float kPad = 210.0f;
constexpr float kSmall = 130.0f;
constexpr float kGap = 20.0f;
constexpr float kLeftStart = 350.0f;
constexpr float kRightStart = -430.0f;
constexpr float kBottom = 40.0f;

const Color kPadColour{0.75f, 0.8f, 0.9f, 0.38f};
const Color kPedalColour{0.95f, 0.55f, 0.08f, 0.6f};
const Color kBrakeColour{0.85f, 0.15f, 0.1f, 0.6f};
const Color kNitroColour{0.2f, 0.6f, 1.0f, 0.6f};

void Pad(Transform* panel, const std::string& name, const std::string& label, ButtonAction action,
         Vector2 anchor, Vector2 position, Vector2 size, const Color& colour) {
    engine::ui::Image* img = build::Card(panel, name, anchor, position, size, colour);
    auto* button = img->gameObject()->AddComponent<control::UIButton>();
    button->buttonAction = action;
    // Full-size pads get the larger lettering: their width is kPad itself, so the comparison holds
    // exactly, while the 130-unit small buttons fall to 34.
    engine::ui::Text* text = build::Label(img->transform(), "Text", label, size.x >= kPad ? 44 : 34,
                                          size, TextAnchor::MiddleCenter);
    text->font = UiStyle::Default().boldFont;
    text->wrap = false;
}

/// Pedals, nitro and handbrake on the right and left thumbs, the small buttons above the
/// speedometer. With `steerButtons` the left thumb steers and the brake joins the throttle.
GameObject* Panel(Transform* canvas, const std::string& name, bool steerButtons) {
    GameObject* panel = GameObject::Create(name, canvas);
    // Filling the canvas makes the panel's corners the canvas corners, so the anchors and offsets
    // of the pads count from the canvas edges.
    build::Rect(panel)->Stretch();
    const Vector2 left(0.0f, 0.0f), right(1.0f, 0.0f);
    const Vector2 pad(kPad), tall(kPad, kPad * 1.2f);
    // The right thumb: throttle nearest the edge, brake inside it (or, tilting, on the left).
    const float throttleX = kRightStart;
    Pad(panel->transform(), "Throttle", "GAS", ButtonAction::Accelerate, right,
        Vector2(throttleX, kBottom), tall, kPedalColour);
    // The upper pad starts one tall pad and a gap above the lower one: 40 + 252 + 20 = 312.
    Pad(panel->transform(), "Nitro", "NOS", ButtonAction::Nitro, right,
        Vector2(throttleX, kBottom + tall.y + kGap), pad, kNitroColour);
    if (steerButtons) {
        // Offsets from the right corner run negative: -430 - 210 - 20 = -660, which leaves 20
        // units between brake and throttle.
        const float brakeX = throttleX - kPad - kGap;
        Pad(panel->transform(), "Brake", "BRAKE", ButtonAction::Brake, right,
            Vector2(brakeX, kBottom), tall, kBrakeColour);
        Pad(panel->transform(), "Handbrake", "HAND", ButtonAction::Handbrake, right,
            Vector2(brakeX, kBottom + tall.y + kGap), pad, kPadColour);
        Pad(panel->transform(), "SteerLeft", "<", ButtonAction::SteerLeft, left,
            Vector2(kLeftStart, kBottom), pad, kPadColour);
        Pad(panel->transform(), "SteerRight", ">", ButtonAction::SteerRight, left,
            Vector2(kLeftStart + kPad + kGap, kBottom), pad, kPadColour);
    } else {
        // Without steering pads the brakes take their two places, x = 350 and 350 + 210 + 20 =
        // 580, side by side instead of stacked.
        Pad(panel->transform(), "Brake", "BRAKE", ButtonAction::Brake, left,
            Vector2(kLeftStart, kBottom), tall, kBrakeColour);
        Pad(panel->transform(), "Handbrake", "HAND", ButtonAction::Handbrake, left,
            Vector2(kLeftStart + kPad + kGap, kBottom), pad, kPadColour);
    }
    const Vector2 small(kSmall);
    // The nitro pad ends at 312 + 210 = 522, so a row at 560 clears it. It has to, because the
    // third small button, at x = -340 and 130 wide, reaches -470, over the throttle column that
    // begins at -430.
    const float row = 560.0f;
    Pad(panel->transform(), "Respawn", "R", ButtonAction::Respawn, right, Vector2(-40.0f, row),
        small, kPadColour);
    Pad(panel->transform(), "Camera", "CAM", ButtonAction::SwitchCamera, right,
        Vector2(-40.0f - kSmall - kGap, row), small, kPadColour);
    Pad(panel->transform(), "Pause", "II", ButtonAction::Pause, right,
        Vector2(-40.0f - 2 * (kSmall + kGap), row), small, kPadColour);
    panel->SetActive(false);
    return panel;
}

}  // namespace

control::MobileControlManager* BuildMobileControls() {
    // Under the race interface, so its pause and results screens cover the pads.
    engine::ui::Canvas* canvas = build::CanvasObject("MobileCanvas", 8);
    auto* manager = canvas->gameObject()->AddComponent<control::MobileControlManager>();
    manager->touchPanel = Panel(canvas->transform(), "TouchPanel", true);
    manager->tiltPanel = Panel(canvas->transform(), "TiltPanel", false);
    return manager;
}

}  // namespace content
