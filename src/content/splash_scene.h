#pragma once

namespace content {

/// Registers the splash scene "Splash": the title card and the bar of the garage's background
/// load.
void RegisterSplashScene();

}  // namespace content
