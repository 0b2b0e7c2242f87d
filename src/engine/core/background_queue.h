#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

/// The game's background work, beside `WorkerPool` (which splits the frame's own work): a few
/// threads that work jobs handed over by the game thread, taken in the order given, while the
/// game goes on: for work whose result is wanted only later (packing a full block of replay
/// frames, making a sound's samples), so that the frame does not wait for it. Unlike
/// `WorkerPool::Run`, `Post` returns at once; the owner of a job waits for it (`Job::Wait`)
/// before it reads the job's result or lets the job go. Jobs run side by side on up to
/// `threads()` threads, so a job must touch only what is its own. Without a spare core, with
/// `LEANLINE_WORKERS=0`, or in a process forked after the threads started, a job runs inside
/// `Post`. Used from one thread at a time (the game loop).
class BackgroundQueue {
  public:
    /// A piece of work and whether it is still to run. Not copied or moved while pending.
    class Job {
      public:
        virtual ~Job() = default;
        /// Whether it has been posted and not yet run.
        bool Pending() const { return pending_.load(std::memory_order_acquire); }
        /// Returns once the job has run (at once when it is not pending).
        void Wait() const;

      protected:
        /// The work itself, on the queue's thread; must not throw.
        virtual void Run() = 0;

      private:
        friend class BackgroundQueue;
        std::atomic<bool> pending_{false};
    };

    /// The queue the engine shares.
    static BackgroundQueue& Shared();

    /// Hands `job` over to the threads (or runs it now, see above). `job` must not be pending.
    void Post(Job& job);
    /// Threads that work jobs (0 when jobs run inside `Post`).
    int threads() const { return threads_; }

  private:
    explicit BackgroundQueue(int threads);
    void Loop();

    int threads_ = 0;
    int owner_ = 0;  ///< the process that started the thread
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;  ///< a job was posted
    std::condition_variable done_;  ///< a job has run
    std::deque<Job*> jobs_;
};

}  // namespace engine
