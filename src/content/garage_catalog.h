#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace content {

/// A colour or rim look of the garage shop: one colour per vehicle of the line-up.
struct LookOffer {
    std::string name;
    int id = 0;
    int price = 0;
    std::vector<engine::Color> perVehicle;
};

/// What the garage sells a vehicle for and the stat bars it shows (0..1).
struct VehicleOffer {
    int price = 0;
    bool freeFromStart = false;
    float speed = 0, acceleration = 0, handling = 0, braking = 0;
};

/// The body colours, in shop order; look 0 is every vehicle's factory paint, free.
const std::vector<LookOffer>& BodyColorOffers();
/// The rim looks, in shop order; look 0 is the factory finish, free.
const std::vector<LookOffer>& RimOffers();
/// The garage's offer for each vehicle of `VehicleModels()`, in the same order.
const std::vector<VehicleOffer>& VehicleOffers();
/// Price of a track by its list position (the first track is free).
int TrackPrice(int trackIndex);
/// Prices of wheel sets 0..4.
const std::vector<int>& WheelSetPrices();

}  // namespace content
