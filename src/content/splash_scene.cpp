/*
 * Registers a scene builder that puts together the title card: a camera with a plain dark
 * background, the ad manager, and a canvas with stripes, title, tagline and loading bar.
 * Everything is laid out in code, with colours taken from the default `UiStyle`. The
 * `SplashScreen` component comes last because it is handed the bar's fill image, which has to
 * exist by then.
 */
#include "content/splash_scene.h"

#include "content/ads/ad_manager_builder.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/core.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_style.h"
#include "flow/splash_screen.h"

namespace content {

using namespace engine;
using engine::ui::RectTransform;
using engine::ui::UiStyle;
namespace build = engine::ui::build;

void RegisterSplashScene() {
    SceneManager::Register("Splash", [](Scene&) {
        const UiStyle& style = UiStyle::Default();
        GameObject* camGo = GameObject::Create("Main Camera");
        camGo->tag = "MainCamera";
        auto* cam = camGo->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color(0.04f, 0.05f, 0.08f, 1);
        camGo->AddComponent<AudioListener>();
        // The ad manager starts here and stays for the whole game.
        BuildAdManager();

        auto* canvas = build::CanvasObject("SplashCanvas");
        Transform* c = canvas->transform();
        // A road sweeping through the card: two accent stripes under the title.
        for (int i = 0; i < 2; ++i) {
            auto* stripe = build::Box(c, "Stripe " + std::to_string(i + 1), Vector2(2400, 26),
                                      i == 0 ? style.accent : style.accentDark);
            auto* rt = stripe->GetComponent<RectTransform>();
            // The offsets come out at -30 and -76. Both stripes get the same tilt, so they stay
            // parallel, with the darker one below.
            rt->Place(Vector2(0.5f), Vector2(0, -30.0f - 46.0f * static_cast<float>(i)),
                      Vector2(2400, 26));
            rt->SetRotation(-6.0f);
        }
        auto* title = build::Label(c, "Title", "LEANLINE", 180, Vector2(1400, 220));
        title->GetComponent<RectTransform>()->Place(Vector2(0.5f), Vector2(0, 140),
                                                    Vector2(1400, 220));
        auto* tagline = build::Label(c, "Tagline", "LEAN INTO EVERY BEND", 46, Vector2(1200, 70));
        tagline->color = style.textDim;
        tagline->GetComponent<RectTransform>()->Place(Vector2(0.5f), Vector2(0, -160),
                                                      Vector2(1200, 70));
        auto* bar = build::FillBar(c, "LoadingBar", Vector2(900, 30), style.accent);
        // Starts empty, so no progress shows before any has been made.
        bar->fillAmount = 0.0f;
        // `FillBar` returns the fill image, not the whole bar. Its parent is what gets placed
        // here, so that frame and fill move together.
        bar->transform()->parent()->GetComponent<RectTransform>()->Place(
            Vector2(0.5f, 0.0f), Vector2(0, 120), Vector2(900, 30));
        auto* loading = build::Label(c, "LoadingText", "LOADING", 32, Vector2(600, 50));
        loading->color = style.textDim;
        loading->GetComponent<RectTransform>()->Place(Vector2(0.5f, 0.0f), Vector2(0, 160),
                                                      Vector2(600, 50));
        // Keeps a pointer to the fill image, whose `fillAmount` is the bar's progress.
        GameObject::Create("SplashScreen")->AddComponent<flow::SplashScreen>()->Img = bar;
    });
}

}  // namespace content
