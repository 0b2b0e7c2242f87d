#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace engine {

/// A few threads kept for work the frame can split into independent pieces (the racers'
/// sensor rays, the wheels' tyre sums). `Run` splits a batch into one share per thread, works on
/// its own share too and returns once every piece is done, so callers see their results as if
/// they had run in order. Each thread takes its own share first, so the same thread tends to
/// work on the same pieces every frame (the same racers' data stays in its caches), and then any
/// share no thread has started yet.
/// Workers wait a moment for the next batch before they sleep, so a frame's batches cost
/// little to start (see `spinNanos_`). Used from one thread at a time (the game loop).
class WorkerPool {
  public:
    /// The pool the engine shares: up to three helpers beside the calling thread, fewer on a
    /// machine with fewer cores (none on a single core, where `Run` works alone).
    static WorkerPool& Shared();

    explicit WorkerPool(int helpers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Runs `job(i)` once for each i in 0..count-1 and returns when all are done. `job` must
    /// not throw and must not call `Run`. Batches smaller than `minShare` per thread run on
    /// the calling thread alone.
    template <class Job>
    void Run(int count, Job&& job, int minShare = 1) {
        Settle();
        if (count <= 0) return;
        if (helpers_.empty() || count < 2 * minShare) {
            const bool wasInJob = inJob_;
            inJob_ = true;
            for (int i = 0; i < count; ++i)
                job(i);
            inJob_ = wasInJob;
            return;
        }
        using Fn = std::remove_reference_t<Job>;
        Dispatch(
            count, [](void* context, int i) { (*static_cast<Fn*>(context))(i); },
            const_cast<void*>(static_cast<const void*>(&job)));
    }

    /// Like `Run`, but returns at once, while the helpers work the batch; the caller goes on
    /// with other work, waits for what it needs with `HelpUntil`, and `Settle` ends the batch.
    /// `job` must stay alive until then, must only read what the caller does not change
    /// meanwhile, and must not throw. `finish(context)` runs on the calling thread once the
    /// batch is settled, before anything else may change. Without helpers the whole batch and
    /// `finish` run now. A batch already started is settled first.
    template <class Job>
    void Start(Job& job, int count, void (*finish)(void*), void* context) {
        Settle();
        if (helpers_.empty() || count <= 0) {
            const bool wasInJob = inJob_;
            inJob_ = true;
            for (int i = 0; i < count; ++i)
                job(i);
            inJob_ = wasInJob;
            if (finish) finish(context);
            return;
        }
        using Fn = std::remove_reference_t<Job>;
        finish_ = finish;
        finishContext_ = context;
        started_ = true;
        Dispatch(
            count, [](void* c, int i) { (*static_cast<Fn*>(c))(i); },
            const_cast<void*>(static_cast<const void*>(&job)), false);
    }
    /// Works on the started batch's unclaimed shares beside the helpers until `done()` holds
    /// (which it must once the batch is over).
    template <class Done>
    void HelpUntil(Done&& done) {
        while (!done()) {
            if (started_) Work(lastBatch_, 0);
            Pause();
        }
    }
    /// Waits for the started batch, if any, and runs its `finish`. Cheap when there is none:
    /// called before anything that could change what a batch reads.
    void Settle() {
        if (started_) Finish();
    }

    /// Threads that work a batch, the caller included.
    int threads() const { return static_cast<int>(helpers_.size()) + 1; }

    /// True on a thread while it works pieces of a batch (the calling thread on its share too).
    static bool InJob() { return inJob_; }
    /// Debug builds: stops the game, naming `what`, when it happens inside a batch's piece. A
    /// piece only reads; the world and the transform tree (poses, parents, cached world poses)
    /// are changed and brought up to date on the game thread before a batch starts. Release
    /// builds check nothing.
    static void ExpectNoJob(const char* what) {
#if !defined(NDEBUG)
        if (inJob_) ChangedInJob(what);
#else
        (void)what;
#endif
    }

  private:
    using Trampoline = void (*)(void*, int);
    [[noreturn]] static void ChangedInJob(const char* what);
    static inline thread_local bool inJob_ = false;
    /// Sends a batch; with `wait`, works on it too and returns when it is done.
    void Dispatch(int count, Trampoline fn, void* context, bool wait = true);
    /// Works on batch `id` beside the helpers and returns once every share is done.
    void WorkAndWait(uint32_t id);
    void Finish();
    static void Pause();
    void WorkerLoop(int self);
    /// Runs thread `self`'s share of batch `id` and then any share not yet claimed (none once
    /// the batch has gone).
    void Work(uint32_t id, int self);

    /// What a batch runs; two, so that a worker late for one batch never reads the next one's.
    struct Batch {
        std::atomic<Trampoline> fn{nullptr};
        std::atomic<void*> context{nullptr};
        std::atomic<int> count{0};
        /// How many of the first pieces make the caller's share.
        std::atomic<int> callerItems{0};
    };
    /// A share's claim and report, on a cache line of their own: the thread a share belongs
    /// to claims and reports it without touching anyone else's line, and the caller only reads
    /// them (unless it takes over a share nobody has started).
    struct alignas(64) Share {
        /// The last batch whose share was claimed: batch n claims it from n - 1, so a thread
        /// late for a batch that is over can never claim a share of a later one.
        std::atomic<uint32_t> claimed{0};
        /// The last batch whose share is done.
        std::atomic<uint32_t> done{0};
    };
    // What the workers read, by how often the caller writes it: every cache line the caller
    // writes moves to it and back to each worker that reads it next.
    std::vector<std::thread> helpers_;
    Batch batches_[2];
    std::unique_ptr<Share[]> shares_;
    /// The number of the batch now sent (0 before the first).
    alignas(64) std::atomic<uint32_t> state_{0};
    uint32_t lastBatch_ = 0;
    /// Written only when a worker is to stop or wake, or the wait changes.
    alignas(64) std::atomic<bool> stop_{false};
    /// What sleeping workers wait on (a plain int, which the system waits on directly), and
    /// how many sleep: a batch wakes them only when some do.
    std::atomic<int> wake_{0};
    std::atomic<int> sleepers_{0};
    /// How long a worker looks for the next batch before it sleeps, in nanoseconds: twice the
    /// longer of the last two gaps between batches, at least 50 µs and at most half a
    /// millisecond. A loop that runs far faster than real time (headless) finds its workers
    /// awake; a drawn frame of 16 ms lets them sleep rather than burn a phone's battery, and
    /// pays a wake-up instead.
    std::atomic<int64_t> spinNanos_{50'000};
    // The caller's own (no worker reads them).
    alignas(64) int64_t lastDispatch_ = 0;
    int64_t lastGap_ = 0;
    int64_t lastSpin_ = 50'000;
    /// A batch sent by `Start` and not yet settled, and what runs when it is.
    bool started_ = false;
    void (*finish_)(void*) = nullptr;
    void* finishContext_ = nullptr;
};

}  // namespace engine
