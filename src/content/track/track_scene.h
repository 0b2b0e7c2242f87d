#pragma once

#include <string>
#include <vector>

#include "content/track/track_definition.h"

namespace content {

/// Settings of the race scene a track builds when no stored preferences say otherwise.
struct RaceSceneOptions {
    /// Environment variant shown, 0..4; −1 takes the track's own default.
    int environment = -1;
    bool night = false;
};

/// Registers one race scene per shipped track, named after the track, in list order. Tracks
/// whose file is damaged are left out with their message in the log. Returns the track names.
std::vector<std::string> RegisterTrackScenes();
/// The tracks registered by `RegisterTrackScenes`, in list order.
const std::vector<TrackDefinition>& RegisteredTracks();

/// Builds the race scene of a track into the scene being built: road, kerbs, barriers and land
/// with their colliders on the "Track" layer and their surfaces, the route, grid, finish line,
/// checkpoints, brake zones and nitro triggers, the environment variants with the day and night
/// objects, the sky, the race singletons and a `RaceManager` that loads the stored race
/// preferences through a `DataLoader`.
void BuildRaceScene(const TrackDefinition& track, const RaceSceneOptions& options = {});

}  // namespace content
