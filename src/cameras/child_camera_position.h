#pragma once

#include "cameras/camera_mode.h"
#include "engine/core/core.h"

namespace cameras {

/// Marks a child object of a vehicle as a view point of the player camera: the object's
/// position and rotation are the view. `FirstPerson` points can be turned with the orbit input;
/// every other mode (`Chase` included) is shown as a fixed view.
class ChildCameraPosition : public engine::Component {
    ENGINE_COMPONENT(ChildCameraPosition)
  public:
    CameraMode mode = CameraMode::Fixed;
};

}  // namespace cameras
