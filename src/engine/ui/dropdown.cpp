#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_style.h"

namespace engine::ui {

void Dropdown::SetValue(int index) {
    // With three options, 7 becomes 2 and -1 becomes 0. The empty case is split off because clamp
    // needs an upper bound no lower than the first.
    int clean = options.empty() ? 0 : std::clamp(index, 0, static_cast<int>(options.size()) - 1);
    if (clean == value_) {
        RefreshShownValue();
        return;
    }
    value_ = clean;
    // Value and caption are both updated before listeners run, so they see the new state.
    RefreshShownValue();
    onValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int index) {
    value_ = options.empty() ? 0 : std::clamp(index, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts)
        options.push_back({t});
    // The selection is kept; if the list was empty, the caption now shows the first new option.
    RefreshShownValue();
}

// Resets the selection without calling onValueChanged.
void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    if (Text* caption = captionText.Get())
        caption->text = value_ < static_cast<int>(options.size()) ? options[value_].text : "";
}

void Dropdown::OnEnable() {
    Selectable::OnEnable();
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    // The open list hangs under the canvas root and not under this object, so it would otherwise
    // stay on screen.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::OnPointerClick(const PointerEventData&) {
    if (!IsInteractable()) return;
    if (isExpanded())
        Hide();
    else
        Show();
}

void Dropdown::Hide() {
    // Deactivate now so the closed list stops taking the pointer this frame; destroy later.
    for (Ref<GameObject>* r : {&list_, &blocker_}) {
        if (GameObject* go = r->Get()) {
            go->SetActive(false);
            Destroy(go);
        }
        *r = nullptr;
    }
}

void Dropdown::Show() {
    Hide();
    RectTransform* self = GetComponent<RectTransform>();
    Canvas* canvas = self ? self->canvas() : nullptr;
    if (!canvas || options.empty()) return;
    const UiStyle& style = UiStyle::Default();
    Transform* root = canvas->transform();

    // A clear full-screen layer under the list closes it when the player taps elsewhere.
    GameObject* blocker = GameObject::Create("Blocker", root);
    blocker->AddComponent<RectTransform>()->Stretch();
    blocker->AddComponent<Image>()->color = Color(0.0f);
    Ref<Dropdown> self_ref(this);
    blocker->AddComponent<Button>()->onClick.AddListener([self_ref] {
        if (Dropdown* d = self_ref.Get()) d->Hide();
    });
    blocker_ = blocker;

    Vector2 corners[4];
    self->GetCanvasCorners(corners);
    float width = corners[3].x - corners[0].x;
    GameObject* list = GameObject::Create("Dropdown List", root);
    auto* rt = list->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = Vector2(0.0f);
    rt->pivot = Vector2(0.0f, 1.0f);
    rt->anchoredPosition = corners[0];
    rt->sizeDelta = Vector2(width, itemHeight * static_cast<float>(options.size()));
    auto* bg = list->AddComponent<Image>();
    bg->sprite = UiStyle::RoundedSprite();
    bg->type = ImageType::Sliced;
    // Opaque: the controls under an open list do not show through it.
    bg->color = style.panelLight;
    bg->color.a = 1.0f;
    list_ = list;

    for (size_t i = 0; i < options.size(); ++i) {
        GameObject* item =
            GameObject::Create(Str("Item ", i, ": ", options[i].text), list->transform());
        auto* irt = item->AddComponent<RectTransform>();
        irt->anchorMin = Vector2(0.0f, 1.0f);
        irt->anchorMax = Vector2(1.0f, 1.0f);
        irt->pivot = Vector2(0.5f, 1.0f);
        irt->anchoredPosition = Vector2(0.0f, -itemHeight * static_cast<float>(i));
        irt->sizeDelta = Vector2(0.0f, itemHeight);
        auto* img = item->AddComponent<Image>();
        img->color = static_cast<int>(i) == value_ ? style.accentDark : Color(1, 1, 1, 0.0f);
        auto* button = item->AddComponent<Button>();
        button->targetGraphic = img;
        int index = static_cast<int>(i);
        button->onClick.AddListener([self_ref, index] {
            if (Dropdown* d = self_ref.Get()) {
                d->Hide();
                d->SetValue(index);
            }
        });
        GameObject* label = GameObject::Create("Item Label", item->transform());
        auto* lrt = label->AddComponent<RectTransform>();
        lrt->Stretch();
        lrt->SetOffsetMin(Vector2(20.0f, 0.0f));
        auto* text = label->AddComponent<Text>();
        text->text = options[i].text;
        text->fontSize = style.smallSize;
        text->alignment = TextAnchor::MiddleLeft;
        text->color = style.text;
    }
}

}  // namespace engine::ui
