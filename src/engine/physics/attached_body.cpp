/*
 * Finds the nearest enabled body by walking up the parents from the object, and caches even a null
 * result.
 */
#include "engine/physics/attached_body.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"

namespace engine {

Rigidbody* AttachedBody::Of(const GameObject* go) const {
    const uint64_t epoch = Engine::StructureEpoch();
    // `go` is not compared, so one instance must serve one object.
    if (epoch_ == epoch) return body_;
    body_ = nullptr;
    for (; go; go = go->ParentObject())
        if (Rigidbody* rb = go->GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) {
            body_ = rb;
            break;
        }
    epoch_ = epoch;
    return body_;
}

}  // namespace engine
