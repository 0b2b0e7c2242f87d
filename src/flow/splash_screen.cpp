/*
 * Runs one coroutine that waits, starts the background load and copies its progress into the image
 * once per frame until the load is done.
 */
#include "flow/splash_screen.h"

#include "engine/ui/image.h"

namespace flow {

using namespace engine;

void SplashScreen::Start() {
    if (ui::Image* img = Img.Get()) img->fillAmount = 0.0f;
    StartCoroutine(LoadScene());
}

Routine SplashScreen::LoadScene() {
    co_await Wait(delay);
    async = SceneManager::LoadSceneAsync(sceneName);
    // Without an operation there is no progress to follow.
    if (!async) co_return;
    while (!async->isDone) {
        if (ui::Image* img = Img.Get()) img->fillAmount = async->progress;
        co_await NextFrame();
    }
}

}  // namespace flow
