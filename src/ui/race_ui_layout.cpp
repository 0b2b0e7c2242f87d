// Layout of the race interface that follows what its texts hold: the times card closes up
// around the lines a mode uses, tables show only the rows that have a racer, and long entries
// shrink to fit their row.
#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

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

namespace {

/// What a fit depends on, and what it gave: the tables refit every row every frame, and the
/// same name in the same box always comes out the same, so each is measured once.
struct Fit {
    std::string font, text;
    float width = 0.0f;
    int largest = 0, smallest = 0;
    size_t keepTail = 0;
    bool operator==(const Fit&) const = default;
};
struct FitHash {
    size_t operator()(const Fit& f) const {
        size_t h = std::hash<std::string>()(f.text);
        for (size_t v :
             {std::hash<std::string>()(f.font), std::hash<float>()(f.width),
              static_cast<size_t>(f.largest), static_cast<size_t>(f.smallest), f.keepTail})
            h = h * 1099511628211ull ^ v;
        return h;
    }
};
struct Fitted {
    int fontSize = 0;
    std::string text;
};
/// Enough for every row of every table; emptied when full (names change between races).
constexpr size_t kFitsKept = 512;

}  // namespace

void RaceUI::FitText(Text* text, int largest, int smallest, size_t keepTail) {
    if (!text) return;
    auto* rt = text->GetComponent<RectTransform>();
    if (!rt) return;
    const float width = rt->rect().size.x;
    static std::unordered_map<Fit, Fitted, FitHash> fits;
    Fit key{text->font, text->text, width, largest, smallest, keepTail};
    if (auto it = fits.find(key); it != fits.end()) {
        text->fontSize = it->second.fontSize;
        if (text->text != it->second.text) text->text = it->second.text;
        return;
    }
    text->fontSize = largest;
    while (text->fontSize > smallest && text->preferredWidth() > width)
        --text->fontSize;
    // Still too long at the smallest size: shorten what comes before the kept tail, a whole
    // character (UTF-8 sequence) at a time, and mark the cut.
    if (text->preferredWidth() > width && text->text.size() > keepTail) {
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
            if (text->preferredWidth() <= width) break;
        }
    }
    if (fits.size() >= kFitsKept) fits.clear();
    fits.emplace(std::move(key), Fitted{text->fontSize, text->text});
}

}  // namespace hud
