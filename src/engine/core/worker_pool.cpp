#include "engine/core/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace engine {
namespace {

// Bounds of how long a worker keeps looking for the next batch before it sleeps.
constexpr int64_t kMinSpinNanos = 50'000;
constexpr int64_t kMaxSpinNanos = 500'000;
// A batch has a share per thread; beyond a few dozen threads more shares only add trips
// between cores.
constexpr int kMaxHelpers = 31;

int64_t NowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void WorkerPool::Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

WorkerPool& WorkerPool::Shared() {
    // LEANLINE_WORKERS sets the number of helpers (0 works everything on the game thread), for
    // measuring.
    static WorkerPool pool([] {
        if (const char* env = std::getenv("LEANLINE_WORKERS"))
            return std::clamp(std::atoi(env), 0, kMaxHelpers);
        return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, 3);
    }());
    return pool;
}

WorkerPool::WorkerPool(int helpers) {
    helpers = std::clamp(helpers, 0, kMaxHelpers);
    shares_ = std::make_unique<Share[]>(static_cast<size_t>(helpers) + 1);
    for (int i = 0; i < helpers; ++i)
        helpers_.emplace_back([this, i] { WorkerLoop(i + 1); });
}

WorkerPool::~WorkerPool() {
    stop_.store(true);
    state_.store(++lastBatch_);
    wake_.fetch_add(1);
    wake_.notify_all();
    for (auto& t : helpers_)
        t.join();
}

void WorkerPool::Work(uint32_t id, int self) {
    Batch& b = batches_[id & 1];
    const auto shares = static_cast<uint32_t>(threads());
    for (uint32_t k = 0; k < shares; ++k) {
        const uint32_t share = (static_cast<uint32_t>(self) + k) % shares;
        Share& slot = shares_[share];
        uint32_t last = id - 1;
        if (slot.claimed.load(std::memory_order_relaxed) != last ||
            !slot.claimed.compare_exchange_strong(last, id, std::memory_order_acq_rel))
            continue;  // taken, or the batch is over
        // The batch cannot end, nor its slot be reused, before this share is reported done.
        const auto count = static_cast<uint64_t>(b.count.load(std::memory_order_relaxed));
        const auto lead = static_cast<uint64_t>(b.callerItems.load(std::memory_order_relaxed));
        // The caller's share is the first `lead` pieces; the helpers split the rest evenly.
        const auto bound = [&](uint32_t s) {
            return s == 0 ? 0
                          : static_cast<uint32_t>(lead + (count - lead) * (s - 1) / (shares - 1));
        };
        const uint32_t first = bound(share);
        const uint32_t end = share + 1 == shares ? static_cast<uint32_t>(count) : bound(share + 1);
        const Trampoline fn = b.fn.load(std::memory_order_relaxed);
        void* context = b.context.load(std::memory_order_relaxed);
        const bool wasInJob = inJob_;
        inJob_ = true;
        for (uint32_t i = first; i < end; ++i)
            fn(context, static_cast<int>(i));
        inJob_ = wasInJob;
        slot.done.store(id, std::memory_order_release);
    }
}

void WorkerPool::Dispatch(int count, Trampoline fn, void* context, bool wait) {
    const int64_t now = NowNanos();
    if (lastDispatch_) {
        // Frames differ in how many batches they send (a fixed step or two more or less): wait
        // out the longer of the last two gaps, twice over.
        const int64_t gap = now - lastDispatch_;
        const int64_t spin = std::clamp(2 * std::max(gap, lastGap_), kMinSpinNanos, kMaxSpinNanos);
        if (spin != lastSpin_) spinNanos_.store(lastSpin_ = spin, std::memory_order_relaxed);
        lastGap_ = gap;
    }
    lastDispatch_ = now;
    const uint32_t id = ++lastBatch_;
    Batch& b = batches_[id & 1];
    b.fn.store(fn, std::memory_order_relaxed);
    b.context.store(context, std::memory_order_relaxed);
    // One share per thread: every claim and every report of pieces done moves the shared
    // word's cache line between cores, which costs more than most pieces (a ray, one wheel's
    // sums). A thread that comes late finds its share taken by one that finished early.
    b.count.store(count, std::memory_order_relaxed);
    // A caller that waits works an even share. One that goes on with other work (`Start`) takes
    // half a helper's share, the first pieces, which it tends to need first.
    const int shares = threads();
    b.callerItems.store(wait ? count / shares : count / (2 * shares - 1),
                        std::memory_order_relaxed);
    state_.store(id, std::memory_order_seq_cst);
    // A worker counts itself a sleeper before its last look at `state_`: either it sees this
    // batch there, or this sees it here and moves `wake_` off the value it waits on.
    if (sleepers_.load(std::memory_order_seq_cst) > 0) {
        wake_.fetch_add(1, std::memory_order_release);
        wake_.notify_all();
    }
    if (wait) WorkAndWait(id);
}

void WorkerPool::ChangedInJob(const char* what) {
    std::fprintf(stderr, "leanline: %s inside work on the worker threads; stopping\n", what);
    std::abort();
}

void WorkerPool::WorkAndWait(uint32_t id) {
    Work(id, 0);  // the caller's share, then whatever no helper has taken yet
    for (int share = 0; share < threads(); ++share)
        while (shares_[share].done.load(std::memory_order_acquire) != id)
            Pause();
}

void WorkerPool::Finish() {
    WorkAndWait(lastBatch_);
    started_ = false;
    if (finish_) finish_(finishContext_);
}

void WorkerPool::WorkerLoop(int self) {
#if defined(__linux__)
    // Named, so that profiles and debuggers tell the helpers from the game thread.
    pthread_setname_np(pthread_self(), "leanline-work");
#endif
    uint32_t seen = 0;
    for (;;) {
        const uint32_t s = state_.load(std::memory_order_acquire);
        if (stop_.load(std::memory_order_relaxed)) return;
        const uint32_t id = s;
        if (id != seen) {
            seen = id;
            Work(id, self);
            continue;
        }
        const int signal = wake_.load(std::memory_order_acquire);
        const int64_t until = NowNanos() + spinNanos_.load(std::memory_order_relaxed);
        for (int spins = 1; state_.load(std::memory_order_acquire) == s; ++spins) {
            Pause();
            if (spins % 64 == 0 && NowNanos() > until) {
                // Counted before the last look, so a batch sent after it sees a sleeper.
                sleepers_.fetch_add(1, std::memory_order_seq_cst);
                if (state_.load(std::memory_order_seq_cst) == s) wake_.wait(signal);
                sleepers_.fetch_sub(1, std::memory_order_relaxed);
                break;
            }
        }
    }
}

}  // namespace engine
