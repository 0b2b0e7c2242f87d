#pragma once

namespace content {

/// Registers the garage menu "CarMenu": the lit stage with the vehicles on a turntable, the
/// menu's pages, the shop, the settings and the career's level selection. It builds in steps,
/// so a background load shows its progress.
void RegisterGarageScene();

}  // namespace content
