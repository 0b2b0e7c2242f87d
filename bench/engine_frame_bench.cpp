// Cost of the component runtime: one frame (with its physics steps) over many components.
#include <benchmark/benchmark.h>

#include "engine/core/core.h"
#include "engine/runtime/runtime.h"

namespace {

using namespace engine;

// Each Mover overrides both hooks with one small transform write, so a frame reaches it once in
// Update and once per physics step in FixedUpdate.
class Mover : public Component {
    ENGINE_COMPONENT(Mover)
  public:
    void Update() override { transform()->Translate(Vector3(0, 0, Time::deltaTime)); }
    void FixedUpdate() override { transform()->Rotate(Vector3(0, Time::deltaTime, 0)); }
};

void BM_FrameWithComponents(benchmark::State& state) {
    Log::SetEcho(false);
    Runtime runtime(RuntimeOptions{});
    Engine& engine = runtime.engine();
    Scene* scene = engine.NewEmptyScene("Bench");
    engine.BuildInto(scene, [&] {
        for (int i = 0; i < state.range(0); ++i)
            GameObject::Create("Mover")->AddComponent<Mover>();
    });
    for (auto _ : state)
        engine.Frame(1.0f / 125.0f);
    // Items are components, not frames: 500 iterations with 1000 Movers count as 500,000, so the
    // rates of the three sizes compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithComponents)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
