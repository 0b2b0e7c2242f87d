#pragma once

#include <memory>

#include "engine/core/core.h"

namespace engine::ui {
class Image;
}

namespace flow {

/// The splash scene's loader: builds the garage "CarMenu" in the background from the start
/// while `Img` fills with the build's progress, and lets it take over once the splash has
/// been up for `delay` seconds.
class SplashScreen : public engine::Component {
    ENGINE_COMPONENT(SplashScreen)
  public:
    /// Seconds of game time the splash stays up at least.
    float delay = 4.0f;
    /// Scene loaded after the splash.
    std::string sceneName = "CarMenu";
    /// Image whose fill amount shows the progress; may be absent.
    engine::Ref<engine::ui::Image> Img;
    /// The background load, once started.
    std::shared_ptr<engine::AsyncOperation> async;

    void Start() override;

  private:
    engine::Routine LoadScene();
};

}  // namespace flow
