#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace content {

/// One control point of a track's centreline, as written in the track file.
struct TrackControlPoint {
    float x = 0.0f;  ///< metres, world x
    float z = 0.0f;  ///< metres, world z
    float y = 0.0f;  ///< metres, road height above the world origin
    /// Road width at this point in metres; negative means the track's default width.
    float width = -1.0f;
    /// Banking in degrees (positive tilts the right edge down); NaN means automatic banking.
    float bank = __builtin_nanf("");
};

/// What a track looks like: colours (RGBA 0..1) and the character of the land around it.
struct TrackLook {
    engine::Color road{0.22f, 0.22f, 0.24f, 1};
    engine::Color roadLine{0.92f, 0.92f, 0.88f, 1};
    engine::Color kerbA{0.85f, 0.1f, 0.1f, 1};
    engine::Color kerbB{0.95f, 0.95f, 0.95f, 1};
    engine::Color barrier{0.75f, 0.75f, 0.78f, 1};
    engine::Color grass{0.3f, 0.55f, 0.22f, 1};
    engine::Color dirt{0.45f, 0.33f, 0.2f, 1};
    engine::Color sand{0.86f, 0.78f, 0.55f, 1};
    engine::Color skyDay{0.45f, 0.65f, 0.95f, 1};
    engine::Color skyNight{0.03f, 0.04f, 0.1f, 1};
    engine::Color fog{0.7f, 0.78f, 0.88f, 1};
    float fogDensity = 0.002f;  ///< exponential fog per metre
    /// Ground between the runoff and the edge of the world: "grass", "dirt" or "sand".
    std::string ground = "grass";
    /// Runoff on the outside of fast corners: "grass", "dirt", "sand" or "asphalt".
    std::string runoff = "grass";
    float hillHeight = 8.0f;              ///< metres, height of the rolling land away from the road
    float hillScale = 180.0f;             ///< metres, size of one hill
    bool sea = false;                     ///< water on one side of the land
    float seaLevel = -2.0f;               ///< metres
    engine::Vector2 seaDirection{0, -1};  ///< unit xz direction in which the land falls to the sea
    int wetPatches = 0;                   ///< mirror-wet puddles spread along the road
};

/// A track as read from its file under assets/tracks/.
struct TrackDefinition {
    std::string file;         ///< file the track came from (for messages)
    std::string name;         ///< scene name and list name, e.g. "Saltmarsh Bay"
    std::string description;  ///< one line for menus
    int order = 0;            ///< position in the track list
    float width = 12.0f;      ///< metres, default road width
    float runoff = 5.0f;      ///< metres between the road edge and the barrier
    float banking = 0.5f;     ///< 0..1, scale of automatic banking
    float maxBank = 8.0f;     ///< degrees, limit of automatic banking
    int defaultLaps = 3;
    int defaultEnvironment = 0;  ///< 0..4, environment variant shown by default
    /// Slack on the estimated riding time between checkpoints in a Checkpoints race (≥ 1).
    float checkpointSlack = 1.45f;
    /// km/h, the top speed the checkpoint times are estimated for.
    float referenceSpeed = 170.0f;
    TrackLook look;
    /// Closed loop of control points in driving order; point 0 lies on the finish line.
    std::vector<TrackControlPoint> centreline;
};

}  // namespace content
