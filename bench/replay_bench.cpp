// The race replay's recording: its cost per racer and physics step, the memory it holds per racer
// and second of race, and the longest single step over a ten-minute race of twenty racers (the
// frames live in fixed blocks, so a long race never copies what it already holds).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "engine/core/core.h"
#include "engine/runtime/runtime.h"
#include "race/statistics.h"
#include "replay/replay_manager.h"
#include "vehicles/motorbike_controller.h"
#include "vehicles/motorbike_settings.h"

namespace {

using namespace engine;
using replay::ReplayManager;

constexpr int kRacers = 20;
constexpr int kStepsPerSecond = 100;
constexpr int kTenMinutes = 600 * kStepsPerSecond;

double ThreadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

/// Twenty real motorbikes (body, chassis, wheels) and a replay, as a race scene has them.
struct Grid {
    Grid() : runtime(Options()) {
        Log::SetEchoLevel(LogLevel::Error);
        Scene* scene = runtime.engine().NewEmptyScene("Bench");
        runtime.engine().BuildInto(scene, [&] {
            replay = GameObject::Create("RaceManager")->AddComponent<ReplayManager>();
            for (int i = 0; i < kRacers; ++i) {
                auto* bike =
                    vehicles::BuildMotorbike(vehicles::MotorbikeSettings{},
                                             Vector3((i % 5) * 4.0f - 8.0f, 0.05f, (i / 5) * 6.0f));
                bike->gameObject()->AddComponent<race::Statistics>();
                bike->motorInput = 0.5f;
                bike->steerInput = 0.1f * static_cast<float>(i % 3);
            }
        });
        runtime.engine().Frame(0.01f);
    }
    static RuntimeOptions Options() {
        RuntimeOptions options;
        options.headless = true;
        return options;
    }
    void StartRecording() {
        replay->StopRecording();
        replay->GetRacersAndStartRecording(FindObjectsOfType<race::Statistics>());
    }
    size_t BytesHeld() const {
        size_t bytes = 0;
        for (const ReplayManager::Racer& r : replay->racers)
            bytes += r.vehicleState.BytesReserved() + r.motorbikeChassisState.BytesReserved();
        return bytes;
    }
    Runtime runtime;
    ReplayManager* replay = nullptr;
};

// The replay's own work of one physics step: one frame (and one chassis lean) per racer.
void RecordOneStep(benchmark::State& state) {
    Grid grid;
    grid.StartRecording();
    int steps = 0;
    for (auto _ : state) {
        grid.replay->FixedUpdate();
        // A race longer than ten minutes starts over, so memory stays that of a long race.
        if (++steps == kTenMinutes) {
            state.PauseTiming();
            grid.StartRecording();
            steps = 0;
            state.ResumeTiming();
        }
    }
    // Seconds per racer and step (shown with an SI prefix: "45n" is 45 ns).
    state.counters["per_racer"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kRacers,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(RecordOneStep)->Unit(benchmark::kNanosecond);

// Ten minutes of twenty racers, step by step: memory per racer and second, and the longest
// step (a block filling up and the next one being taken is the most a step ever does).
void TenMinuteRace(benchmark::State& state) {
    for (auto _ : state) {
        Grid grid;
        grid.StartRecording();
        // Wall time counts whatever else the machine does; the thread's own CPU time (page
        // faults of fresh blocks included) is the step's cost.
        double worstWall = 0.0, worstCpu = 0.0;
        for (int step = 0; step < kTenMinutes; ++step) {
            const double cpuBegin = ThreadCpuMicros();
            const auto begin = std::chrono::steady_clock::now();
            grid.replay->FixedUpdate();
            const auto end = std::chrono::steady_clock::now();
            const double cpu = ThreadCpuMicros() - cpuBegin;
            if (cpu > 200.0 && std::getenv("REPLAY_BENCH_TRACE"))
                std::fprintf(stderr, "step %d took %.0f us of CPU\n", step, cpu);
            worstCpu = std::max(worstCpu, cpu);
            worstWall =
                std::max(worstWall, std::chrono::duration<double, std::micro>(end - begin).count());
        }
        grid.replay->StopRecording();
        const double racerSeconds = static_cast<double>(kRacers) * kTenMinutes / kStepsPerSecond;
        state.counters["KB_per_racer_second"] =
            static_cast<double>(grid.BytesHeld()) / 1024.0 / racerSeconds;
        state.counters["frames_per_racer"] = grid.replay->TotalFrames;
        state.counters["worst_step_cpu_us"] = worstCpu;
        state.counters["worst_step_wall_us"] = worstWall;
    }
}
BENCHMARK(TenMinuteRace)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
