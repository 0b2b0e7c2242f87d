#pragma once

#include <memory>
#include <vector>

#include "content/track/track_definition.h"
#include "content/vehicle/vehicle_templates.h"
#include "engine/ads/house_ad_service.h"

namespace content {

/// The house ads' cards: one per shipped track (its outline drawn from the track file) and one
/// per motorbike (a side view in its paint), tracks and bikes taking turns.
std::vector<engine::HouseAdCard> HouseAdCards();

/// A track's outline seen from above: the road in its colour on its ground, the finish line
/// marked. `width` × `height` pixels.
std::shared_ptr<engine::Image> TrackOutlinePicture(const TrackDefinition& track, int width,
                                                   int height);
/// A side view of a motorbike in its paint, trim and rider colours.
std::shared_ptr<engine::Image> BikePicture(const VehicleModel& bike, int width, int height);

}  // namespace content
