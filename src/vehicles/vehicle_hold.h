#pragma once

namespace vehicles {

/// Something in the scene that holds vehicles until it releases them (a race controller, which
/// releases every racer at the start). A vehicle that starts while one is there starts
/// uncontrollable.
class VehicleHold {
  public:
    virtual ~VehicleHold() = default;
};

}  // namespace vehicles
