// Layout of the race interface that follows what its texts hold: the times card closes up
// around the lines a mode uses, tables show only the rows that have a racer, and long entries
// shrink to fit their row.
#include <algorithm>
#include <string>

#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/race_ui.h"

namespace hud {

using namespace engine;
using engine::ui::RectTransform;
using engine::ui::Text;

namespace {

/// The times card's layout: the first line's top, the line pitch and the card's padding.
constexpr float kFirstLineY = -14.0f;
constexpr float kLinePitch = 50.0f;
constexpr float kCardPadding = 26.0f;

}  // namespace

void RaceUI::CompactTimesCard() {
    Ref<Text>* lines[] = {&racingUI.currentLapTime, &racingUI.previousLapTime,
                          &racingUI.bestLapTime, &racingUI.totalTime};
    RectTransform* card = nullptr;
    int shown = 0;
    for (Ref<Text>* ref : lines) {
        Text* t = ref->Get();
        if (!t) continue;
        auto* rt = t->GetComponent<RectTransform>();
        if (!rt) continue;
        if (!card) card = rt->parentRect();
        if (t->text.empty()) continue;
        Vector2 at = rt->anchoredPosition;
        at.y = kFirstLineY - kLinePitch * static_cast<float>(shown);
        rt->anchoredPosition = at;
        ++shown;
    }
    if (!card) return;
    Vector2 size = card->sizeDelta;
    size.y = kCardPadding + kLinePitch * static_cast<float>(std::max(shown, 1));
    card->sizeDelta = size;
}

void RaceUI::ShowRowsInUse(std::vector<RacerInfoUI>& rows, size_t used) {
    for (size_t i = 0; i < rows.size(); ++i) {
        Text* position = rows[i].position.Get();
        GameObject* row = position ? position->gameObject()->ParentObject() : nullptr;
        if (row && row->activeSelf() != (i < used)) row->SetActive(i < used);
    }
}

void RaceUI::FitText(Text* text, int largest, int smallest, size_t keepTail) {
    if (!text) return;
    auto* rt = text->GetComponent<RectTransform>();
    if (!rt) return;
    const float width = rt->rect().size.x;
    text->fontSize = largest;
    while (text->fontSize > smallest && text->preferredWidth() > width)
        --text->fontSize;
    // Still too long at the smallest size: shorten what comes before the kept tail, a whole
    // character (UTF-8 sequence) at a time, and mark the cut.
    if (text->preferredWidth() <= width || text->text.size() <= keepTail) return;
    const std::string tail = text->text.substr(text->text.size() - keepTail);
    std::string head = text->text.substr(0, text->text.size() - keepTail);
    while (!head.empty()) {
        size_t cut = head.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(head[cut]) & 0xC0) == 0x80)
            --cut;
        head.erase(cut);
        while (!head.empty() && head.back() == ' ')
            head.pop_back();
        text->text = head + "." + tail;
        if (text->preferredWidth() <= width) return;
    }
}

}  // namespace hud
