#include "content/garage_catalog.h"

#include <algorithm>

#include "content/vehicle/vehicle_templates.h"

namespace content {

using engine::Color;

namespace {

/// A look that gives every vehicle the same colour, or its own factory colour.
LookOffer Look(const std::string& name, int id, int price, const Color& c) {
    // Repeats the colour once per vehicle, so a uniform look is indexed by vehicle just like the
    // factory one.
    LookOffer o{name, id, price, {}};
    for (size_t i = 0; i < VehicleModels().size(); ++i)
        o.perVehicle.push_back(c);
    return o;
}

}  // namespace

const std::vector<LookOffer>& BodyColorOffers() {
    static const std::vector<LookOffer> offers = [] {
        std::vector<LookOffer> out;
        LookOffer factory{"Factory", 0, 0, {}};
        for (const auto& v : VehicleModels())
            factory.perVehicle.push_back(v.paint);
        out.push_back(factory);
        out.push_back(Look("Race Red", 1, 1200, Color(0.82f, 0.06f, 0.06f, 1)));
        out.push_back(Look("Deep Blue", 2, 1200, Color(0.06f, 0.2f, 0.7f, 1)));
        out.push_back(Look("Lime", 3, 1500, Color(0.45f, 0.85f, 0.1f, 1)));
        out.push_back(Look("Pearl White", 4, 1800, Color(0.93f, 0.93f, 0.9f, 1)));
        out.push_back(Look("Stealth Black", 5, 2200, Color(0.05f, 0.05f, 0.06f, 1)));
        out.push_back(Look("Sunset Orange", 6, 1500, Color(1.0f, 0.45f, 0.05f, 1)));
        out.push_back(Look("Royal Violet", 7, 2500, Color(0.45f, 0.12f, 0.7f, 1)));
        return out;
    }();
    return offers;
}

const std::vector<LookOffer>& RimOffers() {
    static const std::vector<LookOffer> offers = [] {
        std::vector<LookOffer> out;
        LookOffer factory{"Factory", 0, 0, {}};
        // Bikes show their own trim colour as factory rims, while cars share one fixed grey.
        for (const auto& v : VehicleModels())
            factory.perVehicle.push_back(v.car ? Color(0.55f, 0.56f, 0.6f, 1) : v.trim);
        out.push_back(factory);
        out.push_back(Look("Chrome", 1, 800, Color(0.85f, 0.87f, 0.9f, 1)));
        out.push_back(Look("Gold", 2, 1600, Color(0.95f, 0.72f, 0.15f, 1)));
        out.push_back(Look("Bronze", 3, 1200, Color(0.62f, 0.38f, 0.18f, 1)));
        out.push_back(Look("Neon", 4, 2000, Color(0.2f, 1.0f, 0.4f, 1)));
        out.push_back(Look("Red", 5, 1000, Color(0.85f, 0.08f, 0.08f, 1)));
        return out;
    }();
    return offers;
}

const std::vector<VehicleOffer>& VehicleOffers() {
    static const std::vector<VehicleOffer> offers = [] {
        std::vector<VehicleOffer> out;
        const auto& models = VehicleModels();
        for (size_t i = 0; i < models.size(); ++i) {
            const VehicleModel& v = models[i];
            VehicleOffer o;
            o.price = v.price;
            o.freeFromStart = v.price == 0;
            // Bars relative to the line-up: speed by top speed, acceleration by torque per kg,
            // handling by steering lock, braking by brake torque.
            o.speed = std::clamp((v.topSpeed - 150.0f) / 80.0f, 0.1f, 0.9f);
            o.acceleration =
                std::clamp(v.car ? 0.45f : (v.engineTorque / v.mass - 3.0f) / 3.0f, 0.1f, 0.9f);
            o.handling = std::clamp((v.maxSteerAngle - 20.0f) / 25.0f, 0.1f, 0.9f);
            o.braking = std::clamp(v.brakeTorque / 1500.0f, 0.1f, 0.9f);
            out.push_back(o);
        }
        return out;
    }();
    return offers;
}

int TrackPrice(int trackIndex) {
    static const int kPrices[] = {0, 8000, 15000};
    // Tested first because a negative index cast to size_t would become huge and fall into the
    // formula. Past the table each track adds 5000: index 3 costs 20000, index 4 costs 25000.
    if (trackIndex < 0) return 0;
    return static_cast<size_t>(trackIndex) < std::size(kPrices) ? kPrices[trackIndex]
                                                                : 15000 + 5000 * (trackIndex - 2);
}

const std::vector<int>& WheelSetPrices() {
    static const std::vector<int> prices{0, 1500, 3000, 4500, 6000};
    return prices;
}

}  // namespace content
