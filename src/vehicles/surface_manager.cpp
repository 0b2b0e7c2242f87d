#include "vehicles/surface_manager.h"

namespace vehicles {

std::string BaseMaterialName(const std::string& name) {
    static const std::string kSuffix = " (Instance)";
    std::string out = name;
    // A copy of a copy carries the suffix twice; every layer points back to the same original.
    while (out.size() >= kSuffix.size() &&
           out.compare(out.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        out.erase(out.size() - kSuffix.size());
    return out;
}

}  // namespace vehicles
