#include "garage/garage_keys.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/platform/ad_service.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_builder.h"
#include "garage/menu_manager.h"

namespace garage {

using namespace engine;
using engine::ui::Selectable;

namespace {

bool Down(KeyCode key) {
    return Input::GetKeyDown(key);
}
bool Pad(int button) {
    return Input::GetKeyDown(JoystickButton(button));
}

}  // namespace

std::vector<Selectable*> GarageKeys::Reachable() const {
    GameObject* root = gameObject();
    // There is no early exit, so with several panels open the last one in modals wins.
    for (const auto& m : modals)
        if (GameObject* panel = m.Get(); panel && panel->activeInHierarchy()) root = panel;
    std::vector<Selectable*> out;
    for (Selectable* s : root->GetComponentsInChildren<Selectable>())
        if (s->IsInteractable()) out.push_back(s);
    return out;
}

void GarageKeys::Update() {
    if (AdServices::GameCovered()) return;
    // Typing a name uses the keys for itself.
    for (ui::InputField* f : GetComponentsInChildren<ui::InputField>())
        if (f->isFocused()) return;
    const std::vector<Selectable*> list = Reachable();
    Selectable* now = focused_.Get();
    if (now && std::find(list.begin(), list.end(), now) == list.end()) now = nullptr;

    const bool next =
        Down(KeyCode::DownArrow) || Down(KeyCode::Tab) || Pad(ControllerButton::DpadDown);
    const bool prev = Down(KeyCode::UpArrow) || Pad(ControllerButton::DpadUp);
    const bool left =
        Down(KeyCode::LeftArrow) || Pad(ControllerButton::DpadLeft) || Pad(ControllerButton::LB);
    const bool right =
        Down(KeyCode::RightArrow) || Pad(ControllerButton::DpadRight) || Pad(ControllerButton::RB);
    const bool use = Down(KeyCode::Return) || Down(KeyCode::KeypadEnter) || Down(KeyCode::Space) ||
                     Pad(ControllerButton::A);

    if (!list.empty() && (next || prev)) {
        auto at = now ? std::find(list.begin(), list.end(), now) - list.begin() : (prev ? 0 : -1);
        const auto count = static_cast<long>(list.size());
        at = ((at + (next ? 1 : -1)) % count + count) % count;
        now = list[static_cast<size_t>(at)];
    }
    if (left || right) {
        MenuManager* menu = MenuManager::instance.Get();
        auto* slider = now ? now->GetComponent<ui::Slider>() : nullptr;
        bool modalOpen = false;
        for (const auto& m : modals)
            if (GameObject* panel = m.Get(); panel && panel->activeInHierarchy()) modalOpen = true;
        if (slider) {
            const float step = (slider->maxValue - slider->minValue) * 0.1f;
            slider->SetValue(slider->value() + (right ? step : -step));
        } else if (menu && !modalOpen &&
                   (menu->state == State::VehicleSelect || menu->state == State::TrackSelect)) {
            if (right)
                menu->NextArrow();
            else
                menu->PreviousArrow();
        }
    }
    focused_ = now;
    if (use && now) Use(now);
    PlaceFrame(focused_.Get());
}

void GarageKeys::Use(Selectable* s) {
    if (auto* b = s->GetComponent<ui::Button>()) {
        b->Press();
    } else if (auto* t = s->GetComponent<ui::Toggle>()) {
        t->SetIsOn(!t->isOn());
    } else if (auto* d = s->GetComponent<ui::Dropdown>()) {
        // Steps forward and wraps: with 3 options, value 2 goes to 0. The check for an empty list
        // avoids a division by zero.
        if (!d->options.empty())
            d->SetValue((d->value() + 1) % static_cast<int>(d->options.size()));
    } else if (auto* f = s->GetComponent<ui::InputField>()) {
        f->ActivateInputField();
    }
}

// Null hides the frame but keeps it for later. Otherwise the one frame is moved from control to
// control, and it is built when the stored reference is empty.
void GarageKeys::PlaceFrame(Selectable* s) {
    GameObject* frame = frame_.Get();
    if (!s) {
        if (frame) frame->SetActive(false);
        return;
    }
    if (!frame) {
        // Four thin bars round the control: the label inside stays readable.
        frame = GameObject::Create("FocusFrame", transform());
        ui::build::Rect(frame);
        // Anchors of the bottom, top, left and right bars, in that order; each pair spans one edge
        // of the frame.
        const Vector2 mins[4] = {{0, 0}, {0, 1}, {0, 0}, {1, 0}};
        const Vector2 maxs[4] = {{1, 0}, {1, 1}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            GameObject* bar = GameObject::Create("Edge", frame->transform());
            auto* rt = ui::build::Rect(bar);
            rt->anchorMin = mins[i];
            rt->anchorMax = maxs[i];
            const bool horizontal = i < 2;
            rt->SetOffsetMin(horizontal ? Vector2(-8, -4) : Vector2(-8, -8));
            rt->SetOffsetMax(horizontal ? Vector2(8, 4) : Vector2(8, 8));
            auto* img = bar->AddComponent<ui::Image>();
            img->color = frameColor;
            // The bars lie over the control's edges and must not catch clicks meant for it.
            img->raycastTarget = false;
            // Replaces the offsets set above for the two upright bars: 8 units wide, centred on
            // the edge, and reaching 8 past both ends to close the corners.
            if (i >= 2) rt->SetOffsetMin(Vector2(-4, -8)), rt->SetOffsetMax(Vector2(4, 8));
        }
        frame_ = frame;
    }
    if (frame->transform()->parent() != s->transform()) {
        frame->transform()->SetParent(s->transform(), false);
        frame->GetComponent<ui::RectTransform>()->Stretch();
    }
    frame->SetActive(true);
}

}  // namespace garage
