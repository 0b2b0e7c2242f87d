#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input_system.h"
#include "engine/platform/screen.h"
#include "engine/render/overlay_registry.h"
#include "engine/text/font.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "harness/game_harness.h"
#include "harness/input_script.h"

namespace {

using namespace engine;
using namespace engine::ui;
using engine::ui::Image;
using testing_support::GameHarness;
using testing_support::InputScript;

// GoogleTest makes a new fixture object for each test, so the harness and pointers start afresh.
// The screen size is static and would carry over from a test that changed it, which is why SetUp
// puts it back to 1920×1080, where one canvas unit is one pixel.
class UiTest : public ::testing::Test {
  protected:
    void SetUp() override { SetScreen(1920, 1080); }
    // Writes the static screen size directly. Tests read the canvas scale and corners straight
    // afterwards with no step between, so those values must be worked out from the current size on
    // request.
    void SetScreen(int w, int h) {
        Screen::width = w;
        Screen::height = h;
    }
    // A canvas with a 400×200 panel in the middle and whatever `extra` adds under the panel.
    void Build(const std::function<void(Transform* panel)>& extra = {}) {
        // The canvas and panel are assigned before `extra` runs, so callbacks may parent objects
        // to either. At 1920×1080 the panel covers x 760 to 1160 and y 440 to 640, the numbers
        // many expectations below start from.
        game.BuildScene("UiTest", [&] {
            canvas = build::CanvasObject("Canvas");
            Image* p = build::Box(canvas->transform(), "Panel", Vector2(400, 200), Color(1));
            panel = p->gameObject();
            if (extra) extra(panel->transform());
        });
        // One frame runs before the test body, so assertions and input meet a scene that has
        // already been updated once.
        game.Step();
    }
    // Asks the canvas for its draw data without rendering it. Each call starts from an empty list,
    // so two calls can be compared before and after a change.
    OverlayDrawList Draw() {
        OverlayDrawList list;
        canvas->BuildOverlay(list);
        return list;
    }
    GameHarness game;
    // Built from `game`, so it must stay declared after it: members are initialised in declaration
    // order.
    InputScript script{game};
    // Both pointers are null until Build has run.
    Canvas* canvas = nullptr;
    GameObject* panel = nullptr;
};

TEST_F(UiTest, CanvasScalesFromTheReferenceByHeight) {
    Build();
    struct Case {
        int w, h;
        float match;
        float scale;
        Vector2 size;
    };
    // With match 1 the scale is height / 1080, with match 0 it is width / 1920, and the canvas
    // size is the screen size divided by that scale. For 1280×1024 matched by width, 1280 / 1920 =
    // 2/3 and 1024 / (2/3) = 1536.
    const Case cases[] = {
        {1920, 1080, 1.0f, 1.0f, {1920, 1080}},
        {1280, 720, 1.0f, 2.0f / 3.0f, {1920, 1080}},
        {2400, 1080, 1.0f, 1.0f, {2400, 1080}},         // a long phone: wider canvas, same height
        {1280, 1024, 0.0f, 2.0f / 3.0f, {1920, 1536}},  // matched by width instead
    };
    for (const Case& c : cases) {
        SetScreen(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h;
        EXPECT_NEAR(canvas->size().x, c.size.x, 0.01f);
        EXPECT_NEAR(canvas->size().y, c.size.y, 0.01f);
    }
}

TEST_F(UiTest, AnchorsAndOffsetsPlaceElementsAtTwoScreenSizes) {
    RectTransform* corner = nullptr;
    RectTransform* inset = nullptr;
    Build([&](Transform*) {
        // Top-right corner badge, 20 units in from both edges.
        GameObject* go = GameObject::Create("Badge", canvas->transform());
        corner = go->AddComponent<RectTransform>();
        // The element's own top-right corner is put at the offset from the anchor: 1920 - 20 =
        // 1900 and 1080 - 20 = 1060. Taking off the 200×100 size gives the lower-left corner
        // (1700, 960) expected below.
        corner->Place(Vector2(1, 1), Vector2(-20, -20), Vector2(200, 100));
        GameObject* in = GameObject::Create("Inset", panel->transform());
        inset = in->AddComponent<RectTransform>();
        // Stretching ties the element to all four panel edges, so the offsets that follow are
        // distances from those edges. The maximum offsets are negative because they pull the right
        // and top edges inwards.
        inset->Stretch();
        inset->SetOffsetMin(Vector2(10, 10));
        inset->SetOffsetMax(Vector2(-10, -30));
    });
    // Corners come in the order lower left, upper left, upper right, lower right, so entries 0 and
    // 2 are enough to fix an unrotated rectangle.
    Vector2 c[4];
    corner->GetCanvasCorners(c);
    EXPECT_EQ(c[0], Vector2(1700, 960));
    EXPECT_EQ(c[2], Vector2(1900, 1060));
    inset->GetCanvasCorners(c);
    EXPECT_EQ(c[0], Vector2(760 + 10, 440 + 10));
    EXPECT_EQ(c[2], Vector2(1160 - 10, 640 - 30));

    // A 20:9 phone at 1080p keeps the badge at the right edge; 720p shrinks it by 2/3.
    SetScreen(2400, 1080);
    // The canvas is now 2400 units wide, so the left edge is 2400 - 20 - 200 = 2180 while the
    // height stays as it was.
    corner->GetCanvasCorners(c);
    EXPECT_EQ(c[0], Vector2(2180, 960));
    SetScreen(1280, 720);
    // Screen corners are in pixels, unlike canvas corners, so the 2/3 scale shows here: 1700
    // becomes about 1133.3, and the 20 unit margin about 13.3 pixels.
    corner->GetScreenCorners(c);
    EXPECT_NEAR(c[0].x, 1700 * 2.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(c[2].y, 720 - 20 * 2.0f / 3.0f, 1e-3f);
}

TEST_F(UiTest, MovingAnElementUnderAnotherWithZeroOffsetsCoversIt) {
    RectTransform* selector = nullptr;
    RectTransform* target = nullptr;
    Build([&](Transform* p) {
        selector = build::Box(p, "Selector", Vector2(50, 50), Color(1))->rectTransform();
        target =
            build::PushButton(canvas->transform(), "Level 3", "3")->GetComponent<RectTransform>();
        target->Place(Vector2(0, 0), Vector2(300, 200), Vector2(160, 120));
    });
    // Passing false keeps the local values instead of preserving the place on screen. The anchors
    // are then spread over the whole parent before the offsets are set, since offsets are measured
    // from the anchors. With zero offsets the original 50×50 size no longer matters.
    selector->transform()->SetParent(target->transform(), false);
    selector->anchorMin = Vector2(0);
    selector->anchorMax = Vector2(1);
    selector->SetOffsetMin(Vector2(0));
    selector->SetOffsetMax(Vector2(0));
    Vector2 a[4], b[4];
    selector->GetCanvasCorners(a);
    target->GetCanvasCorners(b);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a[i], b[i]);
    EXPECT_EQ(selector->parentRect(), target);
}

TEST_F(UiTest, RotatedNeedleTurnsAboutItsPivot) {
    RectTransform* needle = nullptr;
    Build([&](Transform* p) {
        // The box sits at the panel's centre, (960, 540). With the pivot at the middle of its
        // lower edge, the foot stays there and the 100 unit tip swings from (960, 640) to (1060,
        // 540).
        needle = build::Box(p, "Needle", Vector2(10, 100), Color(1))->rectTransform();
        needle->pivot = Vector2(0.5f, 0.0f);  // turns about its foot
    });
    needle->SetRotation(-90.0f);  // clockwise: points right
    Vector2 c[4];
    needle->GetCanvasCorners(c);
    // Entries 1 and 2 are the ends of the needle's upper edge, so their midpoint is the tip even
    // after the turn.
    Vector2 tip = (c[1] + c[2]) * 0.5f;
    EXPECT_NEAR(tip.x, 960 + 100, 1e-3f);
    EXPECT_NEAR(tip.y, 540, 1e-3f);
    // The angle reads back signed, as -90 and not 270.
    EXPECT_NEAR(needle->rotation(), -90.0f, 1e-3f);
}

TEST_F(UiTest, ColourFillAndVisibilityReachTheDrawnQuads) {
    Image* bar = nullptr;
    Image* dial = nullptr;
    Build([&](Transform* p) {
        // Each element has its own colour, which is how its vertices are told apart in the shared
        // list later. The bar is 200 wide about x = 960, so it starts at 860, and a quarter fill
        // ends it at 910.
        bar = build::Box(p, "Bar", Vector2(200, 20), Color(1, 0, 0, 0.5f));
        bar->type = ImageType::Filled;
        bar->fillAmount = 0.25f;
        bar->rectTransform()->anchoredPosition = Vector2(0, 50);
        dial = build::Box(p, "Dial", Vector2(100, 100), Color(0, 1, 0, 1));
        dial->type = ImageType::Filled;
        dial->fillMethod = FillMethod::Radial360;
        dial->fillOrigin = FillOrigin::RadialTop;
        dial->fillAmount = 0.5f;
    });
    // Disabling the Image component removes just the panel's own quad. The object stays active, so
    // its children are still drawn, in contrast to SetActive(false) at the end of the test.
    panel->GetComponent<Image>()->SetEnabled(false);
    OverlayDrawList list = Draw();

    // Picks out positions by exact colour match, so it also proves that the colour and alpha reach
    // the vertices unchanged.
    auto verticesWith = [&](const Color& color) {
        std::vector<Vector2> out;
        for (const auto& v : list.vertices)
            if (v.color == color) out.push_back(v.position);
        return out;
    };
    // The panel's own quad is gone; the bar keeps its colour and a quarter of its width.
    EXPECT_TRUE(verticesWith(Color(1)).empty());
    auto barPts = verticesWith(Color(1, 0, 0, 0.5f));
    ASSERT_EQ(barPts.size(), 4u);
    auto [minX, maxX] = std::minmax_element(barPts.begin(), barPts.end(),
                                            [](Vector2 a, Vector2 b) { return a.x < b.x; });
    EXPECT_NEAR(minX->x, 860, 1e-3f);
    EXPECT_NEAR(maxX->x, 860 + 50, 1e-3f);
    // Half a clockwise sweep from the top covers the right half only.
    auto dialPts = verticesWith(Color(0, 1, 0, 1));
    ASSERT_FALSE(dialPts.empty());
    // The start values lie beyond the expected range, so the first vertex replaces both. The dial
    // spans 910 to 1010, and its right half begins at the centre line, 960.
    float right = 0, left = 1e9f;
    for (Vector2 p : dialPts) {
        right = std::max(right, p.x);
        left = std::min(left, p.x);
    }
    EXPECT_NEAR(left, 960, 1e-3f);
    EXPECT_NEAR(right, 1010, 1e-3f);

    // Hiding the parent hides everything under it.
    panel->SetActive(false);
    EXPECT_TRUE(Draw().vertices.empty());
}

TEST_F(UiTest, ButtonClicksOnceOnPressAndReleaseInside) {
    Button* button = nullptr;
    Build([&](Transform* p) { button = build::PushButton(p, "Play", "PLAY"); });
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    ASSERT_TRUE(script.TapUi("Play"));
    EXPECT_EQ(clicks, 1);
    // Extra idle frames show that a finished click is not reported again.
    game.Step(3);
    EXPECT_EQ(clicks, 1);

    // Touch works the same as the mouse.
    Vector2 c = button->GetComponent<RectTransform>()->ScreenCenter();
    // A frame runs between down and up, so the press and the release are handled as separate steps
    // of one touch.
    script.events().TouchDown(0, c);
    game.Step();
    script.events().TouchUp(0, c);
    game.Step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiTest, PressThatSlidesOffDoesNotClickButShowsPressedLookWhileHeld) {
    Button* button = nullptr;
    Build([&](Transform* p) { button = build::PushButton(p, "Play", "PLAY"); });
    int clicks = 0, ups = 0;
    button->onClick.AddListener([&] { ++clicks; });
    button->onPointerUp.AddListener([&] { ++ups; });
    // Presses without releasing, which leaves the pointer held so the test can look at the pressed
    // tint and then drag.
    ASSERT_TRUE(script.PressUi("Play"));
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(button->targetGraphic->tint(), button->colors.pressed);
    // This point is outside the button. The press still belongs to the button, so it drops its
    // pressed look but gets the pointer-up on release, without a click.
    script.events().SetMousePosition(Vector2(10, 10));
    game.Step();
    EXPECT_FALSE(button->IsPressed());
    script.ReleasePointer();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(button->targetGraphic->tint(), button->colors.normal);
}

TEST_F(UiTest, NonInteractableButtonIgnoresThePointer) {
    Button* button = nullptr;
    Build([&](Transform* p) { button = build::PushButton(p, "Locked", "LOCKED"); });
    button->interactable = false;
    int clicks = 0, downs = 0;
    button->onClick.AddListener([&] { ++clicks; });
    button->onPointerDown.AddListener([&] { ++downs; });
    script.TapUi("Locked");
    // Calling Press from code is refused in the same way as a tap.
    button->Press();
    // Neither counter can go below zero, so a sum of zero proves both are zero.
    EXPECT_EQ(clicks + downs, 0);
    EXPECT_EQ(button->targetGraphic->tint(), button->colors.disabled);
    // Interaction can be restored on the live button; listeners added while it was disabled then
    // start to fire.
    button->interactable = true;
    script.TapUi("Locked");
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, RemovedListenersNoLongerFire) {
    Button* button = nullptr;
    Build([&](Transform* p) { button = build::PushButton(p, "Play", "PLAY"); });
    int a = 0, b = 0;
    // The returned id is what removes one listener without touching the others: after the second
    // tap `a` is still 1 while `b` has reached 2.
    ListenerId first = button->onClick.AddListener([&] { ++a; });
    button->onClick.AddListener([&] { ++b; });
    script.TapUi("Play");
    button->onClick.RemoveListener(first);
    script.TapUi("Play");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    button->onClick.RemoveAllListeners();
    script.TapUi("Play");
    EXPECT_EQ(b, 2);
}

// An on-screen driving button as game code writes one: held while a finger is down on it.
class HoldButton final : public Component, public PointerHandler {
    ENGINE_COMPONENT(HoldButton)
  public:
    // The counts are kept beside the flag so a test can tell one long hold from repeated presses,
    // which would leave `held` looking the same.
    int downs = 0, ups = 0;
    bool held = false;
    void OnPointerDown(const PointerEventData&) override {
        ++downs;
        held = true;
    }
    void OnPointerUp(const PointerEventData&) override {
        ++ups;
        held = false;
    }
};

TEST_F(UiTest, PointerDownAndUpReachDrivingButtonsHeldByTwoFingers) {
    HoldButton* gas = nullptr;
    HoldButton* left = nullptr;
    Build([&](Transform*) {
        // The handler goes on the same object as an Image, whose rectangle is the area the pointer
        // can hit. The two buttons sit in opposite lower corners, with centres at (1780, 140) and
        // (140, 140), so the fingers cannot overlap.
        Image* g = build::Box(canvas->transform(), "Accelerate", Vector2(200, 200), Color(1));
        g->rectTransform()->Place(Vector2(1, 0), Vector2(-40, 40), Vector2(200, 200));
        gas = g->gameObject()->AddComponent<HoldButton>();
        Image* l = build::Box(canvas->transform(), "SteerLeft", Vector2(200, 200), Color(1));
        l->rectTransform()->Place(Vector2(0, 0), Vector2(40, 40), Vector2(200, 200));
        left = l->gameObject()->AddComponent<HoldButton>();
    });
    Vector2 g = gas->GetComponent<RectTransform>()->ScreenCenter();
    Vector2 l = left->GetComponent<RectTransform>()->ScreenCenter();
    script.events().TouchDown(0, g);
    game.Step(5);
    script.events().TouchDown(1, l);
    // Holding for many frames must not repeat the down event, so `downs` is still 1 afterwards.
    game.Step(20);
    EXPECT_TRUE(gas->held);
    EXPECT_TRUE(left->held);
    EXPECT_EQ(gas->downs, 1);
    // Releases are matched by finger id: lifting finger 1 frees the left button and leaves finger
    // 0's hold alone.
    script.events().TouchUp(1, l);
    game.Step();
    EXPECT_FALSE(left->held);
    EXPECT_TRUE(gas->held);
    // The release counts even when the finger slid off the button first.
    script.events().TouchMove(0, Vector2(960, 540));
    script.events().TouchUp(0, Vector2(960, 540));
    game.Step(2);
    EXPECT_FALSE(gas->held);
    EXPECT_EQ(gas->ups, 1);
    EXPECT_EQ(left->ups, 1);
}

TEST_F(UiTest, ToggleSliderDropdownAndInputFieldReportChanges) {
    Toggle* toggle = nullptr;
    Slider* slider = nullptr;
    Dropdown* dropdown = nullptr;
    InputField* field = nullptr;
    Build([&](Transform*) {
        Transform* root = canvas->transform();
        toggle = build::ToggleControl(root, "AutoAccel", "AUTO ACCELERATION");
        toggle->GetComponent<RectTransform>()->anchoredPosition = Vector2(0, 300);
        slider = build::SliderControl(root, "Volume");
        slider->GetComponent<RectTransform>()->anchoredPosition = Vector2(0, 150);
        dropdown = build::DropdownControl(root, "Quality", {"Low", "Medium", "High"});
        field = build::InputFieldControl(root, "Name", "Enter your name");
        field->GetComponent<RectTransform>()->anchoredPosition = Vector2(0, -300);
    });
    std::vector<bool> toggles;
    toggle->onValueChanged.AddListener([&](bool on) { toggles.push_back(on); });
    script.TapUi("AutoAccel");
    EXPECT_EQ(toggles, std::vector<bool>{false});
    EXPECT_FALSE(toggle->graphic->enabled());
    toggle->SetIsOn(false);  // no change, no event
    EXPECT_EQ(toggles.size(), 1u);

    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    Vector2 corners[4];
    slider->GetComponent<RectTransform>()->GetScreenCorners(corners);
    script.Tap(Vector2(corners[0].x + (corners[3].x - corners[0].x) * 0.75f,
                       (corners[0].y + corners[1].y) * 0.5f));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], 0.75f, 1e-3f);
    slider->wholeNumbers = true;
    slider->maxValue = 10.0f;
    slider->SetValue(3.4f);
    EXPECT_FLOAT_EQ(slider->value(), 3.0f);
    slider->SetValue(42.0f);
    EXPECT_FLOAT_EQ(slider->value(), 10.0f);

    std::vector<int> chosen;
    dropdown->onValueChanged.AddListener([&](int v) { chosen.push_back(v); });
    EXPECT_EQ(dropdown->captionText->text, "Low");
    script.TapUi("Quality");
    ASSERT_TRUE(dropdown->isExpanded());
    // The open list is opaque: nothing under it shows through.
    GameObject* list = GameObject::Find("Dropdown List");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(1.0f, list->GetComponent<ui::Image>()->color.a);
    script.TapUi("Item 2: High");
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(dropdown->captionText->text, "High");
    dropdown->SetValue(2);
    EXPECT_EQ(chosen.size(), 1u);
    // Tapping outside an open list closes it without a change.
    script.TapUi("Quality");
    script.Tap(Vector2(30, 1050));
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(chosen.size(), 1u);

    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });
    field->characterLimit = 4;
    script.TapUi("Name");
    ASSERT_TRUE(field->isFocused());
    script.events().Type("Racer\n");
    game.Step();
    EXPECT_EQ(field->text(), "Race");
    script.events().Tap(KeyCode::Backspace);
    game.Step();
    script.events().Tap(KeyCode::Return);
    game.Step();
    EXPECT_EQ(ended, std::vector<std::string>{"Rac"});
    EXPECT_FALSE(field->isFocused());
}

TEST_F(UiTest, TextBreaksLinesWrapsAndAligns) {
    Text* text = nullptr;
    Build([&](Transform* p) {
        text = build::Label(p, "Description", "", 36, Vector2(400, 200), TextAnchor::UpperLeft);
    });
    // Layout works in coordinates centred on the element: this 400×200 box runs from -200 to 200
    // across and -100 to 100 up. The second value of the Rect is its size.
    Rect box{Vector2(-200, -100), Vector2(400, 200)};
    // Counts lines by grouping glyphs whose tops lie within 18 units, half the font size, since
    // letters and punctuation in one line differ in height. Blank lines have no quads and are not
    // counted.
    auto rows = [&](const std::vector<GlyphQuad>& quads) {
        std::vector<float> tops;
        for (const auto& q : quads) {
            bool found = false;
            for (float t : tops)
                found |= std::fabs(t - q.max.y) < 18.0f;
            if (!found) tops.push_back(q.max.y);
        }
        return tops.size();
    };
    text->text = "RACE TYPE CIRCUIT \n \n BEAT YOUR OPPONENTS";
    // The box is 1200 wide so that nothing wraps and the line breaks come from the newlines alone.
    auto quads = text->LayoutGlyphs(Rect{Vector2(-600, -100), Vector2(1200, 200)});
    EXPECT_EQ(rows(quads), 2u);  // the middle line is blank
    float lowest = 1e9f;
    for (const auto& q : quads)
        lowest = std::min(lowest, q.min.y);
    // The limit works out at 100 - 90 = 10. Text reaching below it shows that the blank line still
    // takes up its height.
    EXPECT_LT(lowest, 100 - 36 * 2.5f);  // the third line sits below two line heights

    text->text = "STAY AT 1ST POSITION AND BEAT YOUR OPPONENTS";
    quads = text->LayoutGlyphs(box);
    EXPECT_GE(rows(quads), 2u);
    for (const auto& q : quads) {
        // A few units of slack allow for glyph quads that reach slightly past the box edge.
        EXPECT_GE(q.min.x, -200.0f - 3.0f);
        EXPECT_LE(q.max.x, 200.0f + 3.0f);
    }
    text->wrap = false;
    // Without wrapping the same sentence stays on one line and is allowed to run past the box.
    EXPECT_EQ(rows(text->LayoutGlyphs(box)), 1u);

    text->text = "GO!";
    text->alignment = TextAnchor::MiddleRight;
    quads = text->LayoutGlyphs(box);
    float right = -1e9f;
    for (const auto& q : quads)
        right = std::max(right, q.max.x);
    EXPECT_NEAR(right, 200.0f, 4.0f);
    text->alignment = TextAnchor::MiddleCenter;
    quads = text->LayoutGlyphs(box);
    float lo = 1e9f, hi = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const auto& q : quads) {
        lo = std::min(lo, q.min.x);
        hi = std::max(hi, q.max.x);
        bottom = std::min(bottom, q.min.y);
        top = std::max(top, q.max.y);
    }
    // The box is centred on zero, so centred text has left and right extents that cancel out. The
    // vertical allowance is larger because glyph bounds need not sit evenly within the line
    // height.
    EXPECT_NEAR(lo + hi, 0.0f, 4.0f);
    EXPECT_NEAR(bottom + top, 0.0f, 12.0f);

    // Drawn texts use the font atlas as coverage, in the text's colour and alpha.
    text->color = Color(1, 1, 0, 0.25f);
    OverlayDrawList list = Draw();
    bool found = false;
    // Each glyph quad is two triangles, so six indices. `quads` still holds the centred layout,
    // made with the label's own size, so the drawn batch must have the same number of glyphs.
    for (const auto& b : list.batches)
        if (b.alphaOnly && b.image && b.indexCount == 6 * quads.size()) found = true;
    EXPECT_TRUE(found);
    EXPECT_TRUE(std::any_of(list.vertices.begin(), list.vertices.end(), [](const OverlayVertex& v) {
        return v.color == Color(1, 1, 0, 0.25f);
    }));
}

// The measured width is kept between calls; it must follow every change of text, font and
// size exactly as a text measured afresh does.
TEST_F(UiTest, PreferredWidthFollowsTextFontAndSize) {
    Text* text = nullptr;
    Build([&](Transform* p) {
        text = build::Label(p, "Kept", "", 30, Vector2(400, 60), TextAnchor::MiddleLeft);
    });
    struct Case {
        const char* text;
        const char* font;
        int size;
    };
    // Each row must give a width different from the row before, so that a kept value that was not
    // refreshed shows up. Breaking the name over two lines narrows it to its longest line.
    const Case cases[] = {
        {"Ada", "DejaVuSans-Bold.ttf", 30},
        {"Ada Lovelace", "DejaVuSans-Bold.ttf", 30},
        {"Ada Lovelace", "DejaVuSans.ttf", 30},
        {"Ada Lovelace", "DejaVuSans.ttf", 18},
        {"Ada\nLovelace", "DejaVuSans.ttf", 18},
        {"Ada Lovelace", "DejaVuSans.ttf", 60},
        {"", "DejaVuSans.ttf", 60},
    };
    // No width is negative, so the first row cannot match this by chance.
    float previous = -1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.font + " " + std::to_string(c.size));
        text->text = c.text;
        text->font = c.font;
        text->fontSize = c.size;
        // A new label has no earlier width to reuse, which makes it the reference. Its font is set
        // separately because the builder call takes no font.
        Text* fresh = build::Label(panel->transform(), "Fresh", c.text, c.size, Vector2(400, 60),
                                   TextAnchor::MiddleLeft);
        fresh->font = c.font;
        const float width = text->preferredWidth();
        EXPECT_FLOAT_EQ(width, fresh->preferredWidth());
        // Guards against both labels agreeing on a width that does not respond to the change.
        EXPECT_NE(width, previous);
        previous = width;
    }
}

// The mouse takes part once it has reported: a pointer resting where it starts, having never
// moved, hovers nothing; once moved it hovers what is under it, still or not, as the interface
// changes beneath it.
TEST_F(UiTest, TheMouseHoversOnceItHasMovedAndFollowsTheInterfaceWhileStill) {
    GameObject* cover = nullptr;
    Build([&](Transform* p) {
        // The cover is larger than the canvas in both directions, so every screen point, even (0,
        // 0), lies on it. A false result below therefore comes from the mouse not having reported
        // yet, not from missing the target.
        cover = build::Box(p, "Cover", Vector2(5000, 5000), Color(1))->gameObject();
    });
    UISystem* ui = UISystem::current();
    ASSERT_NE(ui, nullptr);
    game.Step(2);
    EXPECT_FALSE(ui->IsPointerOverGameObject());
    script.events().SetMousePosition(Vector2(10, 10));
    game.Step();
    EXPECT_TRUE(ui->IsPointerOverGameObject());
    // No mouse event is sent from here until the next move, so the hover changes because the frame
    // step tests the resting position again. The point (10, 10) is outside the panel, so nothing
    // else is hit.
    cover->SetActive(false);
    game.Step();
    EXPECT_FALSE(ui->IsPointerOverGameObject());
    cover->SetActive(true);
    game.Step();
    EXPECT_TRUE(ui->IsPointerOverGameObject());
    // Back at the origin it is still a mouse in play.
    script.events().SetMousePosition(Vector2(0, 0));
    game.Step();
    EXPECT_TRUE(ui->IsPointerOverGameObject());
}

TEST_F(UiTest, EnabledCanvasesAreRegisteredOverlaysInOrder) {
    Canvas* top = nullptr;
    // The second argument is the sorting order; the higher canvas comes later in the registry and
    // so is drawn on top.
    Build([&](Transform*) { top = build::CanvasObject("Fade", 10); });
    auto sources = OverlayRegistry::Sources();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0], canvas);
    EXPECT_EQ(sources[1], top);
    // Deactivating the object takes its canvas out of the registry immediately, with no frame step
    // between.
    top->gameObject()->SetActive(false);
    EXPECT_EQ(OverlayRegistry::Sources().size(), 1u);
}

TEST_F(UiTest, HigherCanvasTakesThePointerFirst) {
    Button* under = nullptr;
    Build([&](Transform* p) {
        under = build::PushButton(p, "Under", "UNDER");
        Canvas* fade = build::CanvasObject("Fade", 10);
        // The cover has zero alpha yet still stops the pointer, because hits depend on
        // `raycastTarget` and not on what can be seen.
        build::Panel(fade->transform(), "Cover", Color(0, 0, 0, 0.0f));
    });
    int clicks = 0;
    under->onClick.AddListener([&] { ++clicks; });
    script.TapUi("Under");
    EXPECT_EQ(clicks, 0);
    // With the flag off, the cover stays in front but lets the tap through to the canvas beneath.
    GameObject::Find("Cover")->GetComponent<Image>()->raycastTarget = false;
    script.TapUi("Under");
    EXPECT_EQ(clicks, 1);
}

}  // namespace

TEST(FontTest, RacerNamesWithCentralEuropeanLettersHaveTheirOwnGlyphs) {
    auto font = engine::Font::Default(48);
    ASSERT_NE(font, nullptr);
    // A letter whose atlas position equals that of '?' would be drawn with that same glyph, so
    // this placement is kept for comparison.
    auto unknown = font->Layout("?", 48, {0, 0}, engine::TextAnchor::UpperLeft);
    for (const char* letter : {"č", "ł", "ő", "é"}) {
        auto placed = font->Layout(letter, 48, {0, 0}, engine::TextAnchor::UpperLeft);
        // These letters take two bytes each in UTF-8, so exactly one placed glyph shows they were
        // decoded as whole characters. It must be an ASSERT because the next line indexes the
        // first glyph.
        ASSERT_EQ(placed.size(), 1u) << letter;
        EXPECT_NE(placed[0].uvMin, unknown[0].uvMin) << letter << " is drawn as '?'";
    }
}
