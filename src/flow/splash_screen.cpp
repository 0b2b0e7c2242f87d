#include "flow/splash_screen.h"

#include "engine/ui/image.h"

namespace flow {

using namespace engine;

void SplashScreen::Start() {
    if (ui::Image* img = Img.Get()) img->fillAmount = 0.0f;
    StartCoroutine(LoadScene());
}

Routine SplashScreen::LoadScene() {
    // The garage builds from the first frame, one step a frame, and the bar follows its steps;
    // the built garage waits for the splash's time before it takes over.
    const float shownAt = Time::time;
    async = SceneManager::LoadSceneAsync(sceneName);
    if (!async) co_return;
    async->allowSceneActivation = false;
    // Built is 0.9 (with a float's rounding); activation would make it 1.
    constexpr float kBuilt = 0.9f - 1e-3f;
    while (async->progress < kBuilt) {
        if (ui::Image* img = Img.Get()) img->fillAmount = async->progress / 0.9f;
        co_await NextFrame();
    }
    if (ui::Image* img = Img.Get()) img->fillAmount = 1.0f;
    while (Time::time - shownAt < delay)
        co_await NextFrame();
    async->allowSceneActivation = true;
}

}  // namespace flow
