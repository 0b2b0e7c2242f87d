#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/vehicle/vehicle_templates.h"

namespace content {

/// A vehicle file read and checked, or the one message saying what is wrong with it.
struct VehicleLoadResult {
    std::optional<VehicleModel> vehicle;
    /// "<file>: <field>: <what is wrong>" when `vehicle` is empty.
    std::string error;
};

/// Reads vehicle files (JSON, see docs/vehicles.md) and checks every field before anything is
/// built: a missing field, a value of the wrong type or out of range, or a name that could not
/// serve as a template path gives one message naming the file and the field. Never throws.
class VehicleLoader {
  public:
    /// Largest vehicle file read, bytes; anything that is not a regular file is refused too.
    static constexpr size_t kMaxFileBytes = 64 * 1024;
    static VehicleLoadResult LoadFile(const std::string& path);
    /// Checks the text of a vehicle; `fileName` is used in messages only.
    static VehicleLoadResult LoadText(const std::string& text, const std::string& fileName);
    /// Every vehicle in assets/vehicles/, in line-up order (by "order", then name). Files that
    /// fail to load, and a second vehicle of a name already taken, are left out, each with its
    /// message appended to `errors` when given.
    static std::vector<VehicleModel> LoadAll(std::vector<std::string>* errors = nullptr);
    /// The folder the shipped vehicles live in.
    static std::string VehiclesDir();
};

}  // namespace content
