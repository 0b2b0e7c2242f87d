#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/text/font.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace engine::ui {

class Button;
class Canvas;
class Dropdown;
class Image;
class InputField;
class RectTransform;
class Slider;
class Text;
class Toggle;

/// Helpers for scene builders: each makes a child object with a rect transform and the
/// element's parts in the game's style, centred in its parent at `size` (canvas units).
/// Move it afterwards through its RectTransform (anchors, offsets) as needed.
namespace build {

/// A full-screen canvas (1920×1080 reference, matched by height).
Canvas* CanvasObject(const std::string& name = "Canvas", int sortingOrder = 0);
/// Adds (or returns) the rect transform of an object.
RectTransform* Rect(GameObject* go);
/// A rounded panel covering its parent; hide or show it with SetActive.
Image* Panel(Transform* parent, const std::string& name, const Color& color);
/// A plain or sprite image.
Image* Box(Transform* parent, const std::string& name, Vector2 size, const Color& color);
/// A rounded card of `size` placed at `position` from `anchor` of its parent.
Image* Card(Transform* parent, const std::string& name, Vector2 anchor, Vector2 position,
            Vector2 size, const Color& color);
Text* Label(Transform* parent, const std::string& name, const std::string& text, int fontSize,
            Vector2 size, TextAnchor alignment = TextAnchor::MiddleCenter);
/// A rounded button with a centred label (its child "Text").
Button* PushButton(Transform* parent, const std::string& name, const std::string& label,
                   Vector2 size = Vector2(360.0f, 96.0f));
/// A horizontal bar that fills from the left ("Fill" child) over a dark track.
Image* FillBar(Transform* parent, const std::string& name, Vector2 size, const Color& fill);
/// A slider with a track, a fill ("Fill Area/Fill") and a round handle ("Handle Slide
/// Area/Handle").
Slider* SliderControl(Transform* parent, const std::string& name, Vector2 size = {480, 48});
/// A box with a check mark and a label to its right.
Toggle* ToggleControl(Transform* parent, const std::string& name, const std::string& label,
                      Vector2 size = Vector2(420.0f, 72.0f));
Dropdown* DropdownControl(Transform* parent, const std::string& name,
                          const std::vector<std::string>& options,
                          Vector2 size = Vector2(420.0f, 80.0f));
InputField* InputFieldControl(Transform* parent, const std::string& name,
                              const std::string& placeholder, Vector2 size = {520, 80});

}  // namespace build
}  // namespace engine::ui
