#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

/// One thread that works jobs handed over by the game thread, in the order given, while the
/// game goes on: for work whose result is wanted only later (packing a full block of replay
/// frames), so that the frame does not wait for it. Unlike `WorkerPool::Run`, `Post` returns at
/// once; the owner of a job waits for it (`Job::Wait`) before it reads the job's result or lets
/// the job go. Without a spare core, with `LEANLINE_WORKERS=0`, or in a process forked after the
/// thread started, a job runs inside `Post`. Used from one thread at a time (the game loop).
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

    /// Hands `job` over to the thread (or runs it now, see above). `job` must not be pending.
    void Post(Job& job);

  private:
    explicit BackgroundQueue(bool threaded);
    void Loop();

    bool threaded_ = false;
    int owner_ = 0;  ///< the process that started the thread
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;  ///< a job was posted
    std::condition_variable done_;  ///< a job has run
    std::deque<Job*> jobs_;
};

}  // namespace engine
