#pragma once

namespace content {

/// Registers the "Sandbox" demo scene: a few objects that move and spin, for trying the engine.
void RegisterSandboxScene();

}  // namespace content
