/*
 * Keeps one number inside a range and mirrors it in the anchors of two rects. A press or drag
 * becomes a 0..1 position along the track, then a value that is cleaned, stored, drawn and
 * announced, in that order. Every write to the stored value goes through the same cleaning.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

float Slider::Clean(float v) const {
    // The limits are sorted first because std::clamp is undefined when the low bound exceeds the
    // high one.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::SetValue(float v) {
    float clean = Clean(v);
    if (clean == value_) return;
    // Stored and drawn before listeners run, so a listener that reads value() gets the new one.
    value_ = clean;
    UpdateVisuals();
    onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clean(v);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    return Mathf::InverseLerp(minValue, maxValue, value_);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(Mathf::Lerp(minValue, maxValue, t));
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        fill->anchorMin = Vector2(0.0f, fill->anchorMin.y);
        fill->anchorMax = Vector2(t, fill->anchorMax.y);
    }
    if (RectTransform* handle = handleRect.Get()) {
        handle->anchorMin = Vector2(t, handle->anchorMin.y);
        handle->anchorMax = Vector2(t, handle->anchorMax.y);
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Limits may have been assigned directly, so the value is fitted again, without notifying
    // listeners.
    value_ = Clean(value_);
    UpdateVisuals();
}

void Slider::SetFromPointer(Vector2 screen) {
    // The handle travels across its parent's rect; without a handle, across the slider.
    RectTransform* track = nullptr;
    if (RectTransform* h = handleRect.Get()) track = h->parentRect();
    if (!track) track = GetComponent<RectTransform>();
    Vector2 local;
    if (!track || !track->ScreenToLocal(screen, local)) return;
    Rect r = track->rect();
    if (r.size.x <= 0.0f) return;
    // With a track from -240 to 240, local x 120 gives 360 / 480 = 0.75.
    SetNormalizedValue(Mathf::Clamp01((local.x - r.min.x) / r.size.x));
}

void Slider::OnPointerDown(const PointerEventData& e) {
    if (!IsInteractable()) return;
    Selectable::OnPointerDown(e);
    SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
    if (IsInteractable() && pointerDown_) SetFromPointer(e.position);
}

}  // namespace engine::ui
