#pragma once

#include "engine/core/core.h"

namespace cameras {

/// A marker scenes may carry on camera rigs; it has no settings and does nothing by itself.
class CameraSwitcher : public engine::Component {
    ENGINE_COMPONENT(CameraSwitcher)
};

}  // namespace cameras
