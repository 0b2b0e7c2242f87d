#include "flow/tutorial.h"

#include "data/pref_keys.h"
#include "engine/physics/collider.h"
#include "engine/platform/prefs.h"
#include "engine/ui/text.h"
#include "race/rank_manager.h"

namespace flow {

using namespace engine;

namespace {

bool TutorialDone() {
    return Prefs::GetInt(data::kTutorial, 0) == 1;
}

/// The player's body: a collider named "...Body..." or the collider of the player's vehicle,
/// whose root carries it (opponents never start a hint).
bool IsPlayerBody(Collider* other) {
    if (!other) return false;
    GameObject* go = other->gameObject();
    if (go->name.find("Body") != std::string::npos) return true;
    Transform* root = go->transform()->root();
    return root && root->gameObject()->CompareTag("Player");
}

}  // namespace

void Tutorial::Start() {
    if (TutorialDone()) gameObject()->SetActive(false);
}

std::string Tutorial::HintText(TutorialTopic topic, control::ControlsInUse controls,
                               bool autoAcceleration) {
    using control::ControlsInUse;
    struct Words {
        const char* steer;
        const char* throttle;
        const char* brake;
    };
    Words w{"LEFT and RIGHT", "UP", "DOWN"};
    switch (controls) {
        case ControlsInUse::Keys:
            break;
        case ControlsInUse::Pad:
            w = {"the left stick", "RT", "LT"};
            break;
        case ControlsInUse::TouchPads:
            w = {"the < and > pads", "GAS", "the BRAKE pad"};
            break;
        case ControlsInUse::Tilt:
            w = {"a tilt of the device", "GAS", "the BRAKE pad"};
            break;
        case ControlsInUse::KeysAsTilt:
            w = {"LEFT and RIGHT", "GAS", "the BRAKE pad"};
            break;
    }
    if (topic == TutorialTopic::Brake)
        return std::string("A slow bend ahead: brake with ") + w.brake + "\nbefore you turn in.";
    return std::string("Lean into the bends with ") + w.steer + ".\n" +
           (autoAcceleration ? "The throttle opens by itself."
                             : std::string("Hold ") + w.throttle + " to accelerate.");
}

void Tutorial::OnTriggerEnter(Collider* other) {
    if (!IsPlayerBody(other)) return;
    // Written now, not when the track was built: the player may have switched devices since.
    if (ui::Text* text = hintText.Get()) {
        GameObject* player = GameObject::FindWithTag("Player");
        auto* controls = player ? player->GetComponent<control::PlayerControl>() : nullptr;
        if (controls)
            text->text = HintText(topic, controls->controlsInUse(), controls->autoAcceleration);
    }
    if (GameObject* hint = TutorialObj.Get()) hint->SetActive(true);
    Time::timeScale = 0.2f;
}

void Tutorial::OnTriggerExit(Collider* other) {
    if (IsPlayerBody(other)) gameObject()->SetActive(false);
}

void TutorialHint::OnEnable() {
    StartCoroutine(DismissLater());
}

Routine TutorialHint::DismissLater() {
    co_await WaitRealtime(seconds);
    // A pause taken meanwhile keeps its stopped clock; the slow motion of the hint ends.
    if (Time::timeScale > 0.0f) {
        if (race::RankManager* ranks = race::RankManager::instance.Get())
            ranks->ButtonPressedTut();
        else
            Time::timeScale = 1.0f;
    }
    gameObject()->SetActive(false);
}

void EnableFirst::OnEnable() {
    if (TutorialDone()) gameObject()->SetActive(false);
}

}  // namespace flow
