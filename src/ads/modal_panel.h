#pragma once

#include "engine/core/core.h"

namespace ads {

/// Put on a dialog (a question, a prompt, the pause screen): while it is open no full-screen
/// ad that the game opens by itself covers it. A video the player asks for from it still
/// plays.
class ModalPanel final : public engine::Component {
    ENGINE_COMPONENT(ModalPanel)
  public:
    /// True while an open dialog carries one.
    static bool AnyOpen();
};

}  // namespace ads
