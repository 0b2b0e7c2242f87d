/*
 * Assembles ready-made interface controls out of game objects, rect transforms, images and texts.
 * Each control starts from a sized root object, gets its child parts, and then receives the
 * control component, whose references are pointed at those parts. Colours and the text sizes of
 * composite controls come from the default style. Callers get the main component back and reach
 * the object, its rect and its children through it.
 */
#include "engine/ui/ui_builder.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_style.h"

namespace engine::ui::build {

namespace {

// The rect transform is added here, so the other helpers can fetch it with GetComponent and use it
// without a null check. Callers that stretch the element pass a zero size.
GameObject* Element(Transform* parent, const std::string& name, Vector2 size) {
    GameObject* go = GameObject::Create(name, parent);
    RectTransform* rt = go->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    return go;
}

Image* Rounded(GameObject* go, const Color& color) {
    auto* img = go->AddComponent<Image>();
    img->sprite = UiStyle::RoundedSprite();
    // Sliced drawing uses the sprite's border, so the corners keep their radius at any element
    // size.
    img->type = ImageType::Sliced;
    img->color = color;
    return img;
}

// The text covers its whole parent; callers then pull in one edge through the offsets to make a
// margin. Text turns off its own raycastTarget, so a label laid over a control does not take the
// press from it.
Text* StretchedText(Transform* parent, const std::string& name, const std::string& text,
                    int fontSize, TextAnchor alignment) {
    GameObject* go = Element(parent, name, Vector2(0.0f));
    go->GetComponent<RectTransform>()->Stretch();
    auto* t = go->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->alignment = alignment;
    t->color = UiStyle::Default().text;
    return t;
}

}  // namespace

Canvas* CanvasObject(const std::string& name, int sortingOrder) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<RectTransform>();
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    return c;
}

RectTransform* Rect(GameObject* go) {
    auto* rt = go->GetComponent<RectTransform>();
    // Reusing an existing rect transform makes repeated calls on the same object harmless.
    return rt ? rt : go->AddComponent<RectTransform>();
}

Image* Panel(Transform* parent, const std::string& name, const Color& color) {
    GameObject* go = Element(parent, name, Vector2(0.0f));
    go->GetComponent<RectTransform>()->Stretch();
    return Rounded(go, color);
}

Image* Box(Transform* parent, const std::string& name, Vector2 size, const Color& color) {
    GameObject* go = Element(parent, name, size);
    auto* img = go->AddComponent<Image>();
    img->color = color;
    return img;
}

Image* Card(Transform* parent, const std::string& name, Vector2 anchor, Vector2 position,
            Vector2 size, const Color& color) {
    Image* img = Box(parent, name, size, color);
    img->sprite = UiStyle::RoundedSprite();
    img->type = ImageType::Sliced;
    // Box has already applied the size; Place takes it again along with the anchor and position.
    img->GetComponent<RectTransform>()->Place(anchor, position, size);
    return img;
}

Text* Label(Transform* parent, const std::string& name, const std::string& text, int fontSize,
            Vector2 size, TextAnchor alignment) {
    GameObject* go = Element(parent, name, size);
    auto* t = go->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->alignment = alignment;
    t->color = UiStyle::Default().text;
    return t;
}

Button* PushButton(Transform* parent, const std::string& name, const std::string& label,
                   Vector2 size) {
    const UiStyle& style = UiStyle::Default();
    GameObject* go = Element(parent, name, size);
    Image* bg = Rounded(go, style.accent);
    auto* b = go->AddComponent<Button>();
    // The button acts on its background image, not on the label.
    b->targetGraphic = bg;
    StretchedText(go->transform(), "Text", label, style.bodySize, TextAnchor::MiddleCenter);
    return b;
}

Image* FillBar(Transform* parent, const std::string& name, Vector2 size, const Color& fill) {
    GameObject* go = Element(parent, name, size);
    Rounded(go, UiStyle::Default().track);
    GameObject* f = Element(go->transform(), "Fill", Vector2(0.0f));
    RectTransform* rt = f->GetComponent<RectTransform>();
    rt->Stretch();
    // Insets the fill by 6 units on each side, leaving a rim of track visible: a 480 by 48 bar
    // holds a fill area of 468 by 36.
    rt->SetOffsetMin(Vector2(6.0f));
    rt->SetOffsetMax(Vector2(-6.0f));
    auto* img = f->AddComponent<Image>();
    img->color = fill;
    img->type = ImageType::Filled;
    img->fillMethod = FillMethod::Horizontal;
    // The fill image is returned rather than the track, since it is the part whose filled amount
    // shows the level.
    return img;
}

Slider* SliderControl(Transform* parent, const std::string& name, Vector2 size) {
    const UiStyle& style = UiStyle::Default();
    GameObject* go = Element(parent, name, size);
    Image* track = Rounded(go, style.track);
    GameObject* area = Element(go->transform(), "Fill Area", Vector2(0.0f));
    area->GetComponent<RectTransform>()->Stretch();
    GameObject* fill = Element(area->transform(), "Fill", Vector2(0.0f));
    RectTransform* frt = fill->GetComponent<RectTransform>();
    // Both x anchors start at 0, which matches a new Slider's value of 0 in 0..1.
    // Slider::UpdateVisuals later moves only the x anchors, so the y anchors set here keep the
    // fill at full track height.
    frt->anchorMin = Vector2(0.0f);
    frt->anchorMax = Vector2(0.0f, 1.0f);
    frt->sizeDelta = Vector2(0.0f);
    Rounded(fill, style.accent);
    GameObject* slide = Element(go->transform(), "Handle Slide Area", Vector2(0.0f));
    // The handle's parent is the track that Slider measures pointer positions against, so this
    // area has to span the whole slider for its ends to mean minimum and maximum.
    slide->GetComponent<RectTransform>()->Stretch();
    GameObject* handle = Element(slide->transform(), "Handle", Vector2(size.y * 1.5f, 0.0f));
    RectTransform* hrt = handle->GetComponent<RectTransform>();
    hrt->anchorMin = Vector2(0.0f);
    hrt->anchorMax = Vector2(0.0f, 1.0f);
    // The y anchors span the parent, so the y size is added to the parent's height. At the default
    // height of 48 the width is 72 and the height 48 + 24 = 72, a square that keeps the disc
    // round.
    hrt->sizeDelta = Vector2(size.y * 1.5f, size.y * 0.5f);
    auto* knob = handle->AddComponent<Image>();
    knob->sprite = UiStyle::DiscSprite();
    knob->color = style.text;
    auto* s = go->AddComponent<Slider>();
    s->fillRect = frt;
    s->handleRect = hrt;
    // The knob, not the track, is the graphic the slider acts on as a Selectable.
    s->targetGraphic = knob;
    (void)track;
    return s;
}

Toggle* ToggleControl(Transform* parent, const std::string& name, const std::string& label,
                      Vector2 size) {
    const UiStyle& style = UiStyle::Default();
    GameObject* go = Element(parent, name, size);
    // The whole row takes the tap, not just the small box: easier to hit on a phone.
    go->AddComponent<Image>()->color = Color(0.0f);
    GameObject* box = Element(go->transform(), "Background", Vector2(size.y, size.y));
    // A square as tall as the row, anchored at the middle of its left edge.
    box->GetComponent<RectTransform>()->Place(Vector2(0.0f, 0.5f), Vector2(0.0f), Vector2(size.y));
    Image* bg = Rounded(box, style.panelLight);
    // At the default height of 72 the mark is 39.6 units across, so the box shows around it.
    GameObject* mark = Element(box->transform(), "Checkmark", Vector2(size.y * 0.55f));
    auto* check = mark->AddComponent<Image>();
    check->sprite = UiStyle::DiscSprite();
    check->color = style.accent;
    Text* text =
        StretchedText(go->transform(), "Label", label, style.smallSize, TextAnchor::MiddleLeft);
    // Starts the label 20 units past the box: at the default height, 72 + 20 = 92 from the left.
    text->GetComponent<RectTransform>()->SetOffsetMin(Vector2(size.y + 20.0f, 0.0f));
    auto* t = go->AddComponent<Toggle>();
    t->targetGraphic = bg;
    // Toggle enables and disables only the mark; the box stays visible when off. A new Toggle is
    // on, which agrees with the mark being enabled at first.
    t->graphic = check;
    return t;
}

Dropdown* DropdownControl(Transform* parent, const std::string& name,
                          const std::vector<std::string>& options, Vector2 size) {
    const UiStyle& style = UiStyle::Default();
    GameObject* go = Element(parent, name, size);
    Image* bg = Rounded(go, style.panelLight);
    Text* caption =
        StretchedText(go->transform(), "Label", "", style.smallSize, TextAnchor::MiddleLeft);
    caption->GetComponent<RectTransform>()->SetOffsetMin(Vector2(24.0f, 0.0f));
    Text* arrow =
        StretchedText(go->transform(), "Arrow", "v", style.smallSize, TextAnchor::MiddleRight);
    // Caption and arrow both cover the whole control and are kept apart by alignment, each 24
    // units in from its own side.
    arrow->GetComponent<RectTransform>()->SetOffsetMax(Vector2(-24.0f, 0.0f));
    auto* d = go->AddComponent<Dropdown>();
    d->targetGraphic = bg;
    d->captionText = caption;
    // List rows are a little lower than the control: 64 units at the default height of 80.
    d->itemHeight = size.y * 0.8f;
    d->AddOptions(options);
    return d;
}

InputField* InputFieldControl(Transform* parent, const std::string& name,
                              const std::string& placeholder, Vector2 size) {
    const UiStyle& style = UiStyle::Default();
    GameObject* go = Element(parent, name, size);
    Image* bg = Rounded(go, style.panelLight);
    Text* hint = StretchedText(go->transform(), "Placeholder", placeholder, style.smallSize,
                               TextAnchor::MiddleLeft);
    hint->color = style.textDim;
    hint->GetComponent<RectTransform>()->SetOffsetMin(Vector2(24.0f, 0.0f));
    Text* text =
        StretchedText(go->transform(), "Text", "", style.smallSize, TextAnchor::MiddleLeft);
    // The same inset, size and alignment as the hint, so typed text begins exactly where the hint
    // did.
    text->GetComponent<RectTransform>()->SetOffsetMin(Vector2(24.0f, 0.0f));
    // Without wrapping, long input runs on along one line instead of moving to a second one at the
    // field's width.
    text->wrap = false;
    auto* f = go->AddComponent<InputField>();
    f->targetGraphic = bg;
    f->textComponent = text;
    f->placeholder = hint;
    return f;
}

}  // namespace engine::ui::build
