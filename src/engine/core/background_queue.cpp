#include "engine/core/background_queue.h"

#include <algorithm>
#include <cstdlib>

#if defined(__linux__) || defined(__ANDROID__)
#include <pthread.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

int ProcessId() {
#if defined(__linux__) || defined(__ANDROID__)
    return static_cast<int>(getpid());
#else
    return 0;
#endif
}

}  // namespace

void BackgroundQueue::Job::Wait() const {
    // Most waits find the job long done (it had a block's worth of frames to run in).
    if (!Pending()) return;
    BackgroundQueue& queue = Shared();
    std::unique_lock lock(queue.mutex_);
    queue.done_.wait(lock, [&] { return !Pending(); });
}

BackgroundQueue& BackgroundQueue::Shared() {
    // Never destroyed: a job may still be in a list that goes with the last scene at exit.
    // Up to three threads: a replay's packing never waits behind one long sound, and a race's
    // sounds are made side by side when it starts.
    static BackgroundQueue* queue = new BackgroundQueue([] {
        if (const char* env = std::getenv("LEANLINE_WORKERS"); env && std::atoi(env) <= 0) return 0;
        return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, 3);
    }());
    return *queue;
}

BackgroundQueue::BackgroundQueue(int threads) : threads_(threads) {}

void BackgroundQueue::Post(Job& job) {
    // A forked child has no copy of the thread: it works its jobs itself.
    if (threads_ <= 0 || (started_ && owner_ != ProcessId())) {
        job.Run();
        return;
    }
    if (!started_) {
        started_ = true;
        owner_ = ProcessId();
        for (int i = 0; i < threads_; ++i)
            std::thread([this] { Loop(); }).detach();
    }
    job.pending_.store(true, std::memory_order_release);
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(&job);
    }
    wake_.notify_one();
}

void BackgroundQueue::Loop() {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "leanline-bg");
#endif
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return !jobs_.empty(); });
            job = jobs_.front();
            jobs_.pop_front();
        }
        job->Run();
        {
            // Under the lock, so that a waiter cannot miss it; after this the job is its
            // owner's again and may be gone.
            std::lock_guard lock(mutex_);
            job->pending_.store(false, std::memory_order_release);
        }
        done_.notify_all();
    }
}

}  // namespace engine
