#pragma once

#include <memory>
#include <string>

namespace engine {

/// How two materials' values are combined at a contact.
enum class PhysicMaterialCombine { Average, Minimum, Multiply, Maximum };

/// Surface properties of a collider. Shared between colliders through `std::shared_ptr`; a
/// collider asked for its own material (`Collider::material()`) gets a copy named
/// "<name> (Instance)", so surface look-ups strip that suffix to find the original.
struct PhysicMaterial {
    std::string name = "Default";
    /// Friction while sliding, 0..1 (0.6 like a plain surface).
    float dynamicFriction = 0.6f;
    /// Friction at rest, 0..1.
    float staticFriction = 0.6f;
    /// 0 no bounce .. 1 fully elastic.
    float bounciness = 0.0f;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    static std::shared_ptr<PhysicMaterial> Create(const std::string& name) {
        auto m = std::make_shared<PhysicMaterial>();
        m->name = name;
        return m;
    }
};

}  // namespace engine
