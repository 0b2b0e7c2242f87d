#pragma once

#include <vector>

#include "engine/core/core.h"

namespace content {

/// A pose in the world: where a grid slot or a camera sits and which way it faces.
struct CameraPose {
    engine::Vector3 position{0.0f};
    engine::Quaternion rotation{1, 0, 0, 0};
};

/// What the race cameras of a scene need to know about the track.
struct RaceCameraSetup {
    /// The grid slots in order; the starting-grid camera looks over them and the player camera
    /// waits above the first.
    std::vector<CameraPose> gridSlots;
    /// The object whose descendants are the trackside spots of the cinematic camera (may be
    /// null: the cinematic camera then keeps still).
    engine::Transform* cameraSpots = nullptr;
    /// Half the side of the ground the minimap shows, metres.
    float minimapHalfSize = 150.0f;
};

/// Builds the race cameras into the scene being built: the starting-grid camera, the player
/// camera ("MainCamera", chase and the vehicle's view points), the cinematic replay camera on
/// the track's spots, the top-down minimap camera drawing into a render texture that the
/// "MinimapCanvas" shows in the bottom-left corner with a dot per racer, and the camera manager
/// that switches them and carries the scene's one audio listener. Returns the manager's object.
engine::GameObject* BuildRaceCameras(const RaceCameraSetup& setup);

/// Gives a motorbike its view points, as children of its leaning chassis: a tank view (fixed,
/// low behind the screen) and a helmet view (first person, turned by the orbit input).
void AddBikeViewPoints(engine::Transform* chassis);
/// Gives a car its view points, as children of its body: a bonnet view (fixed) and the
/// driver's helmet view (first person).
void AddCarViewPoints(engine::Transform* body);

}  // namespace content
