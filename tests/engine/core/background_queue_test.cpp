#include "engine/core/background_queue.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

using engine::BackgroundQueue;

struct Append : BackgroundQueue::Job {
    std::vector<int>* out = nullptr;
    int value = 0;
    void Run() override { out->push_back(value); }
};

/// Writes its own slot, so that jobs running side by side share nothing.
struct Fill : BackgroundQueue::Job {
    std::vector<int>* out = nullptr;
    int slot = 0;
    int value = 0;
    void Run() override { (*out)[static_cast<size_t>(slot)] = value; }
};

// Every job posted runs, each is pending until it has run (its owner's wait returns after it),
// and a job can be posted again once it has.
TEST(BackgroundQueue, RunsEveryJobAndAWaitEndsWithItsJobDone) {
    constexpr int kJobs = 200;
    std::vector<int> seen(kJobs, -1);
    std::vector<std::unique_ptr<Fill>> jobs;
    for (int i = 0; i < kJobs; ++i) {
        jobs.push_back(std::make_unique<Fill>());
        jobs.back()->out = &seen;
        jobs.back()->slot = i;
        jobs.back()->value = 2 * i;
        BackgroundQueue::Shared().Post(*jobs.back());
    }
    for (const auto& job : jobs) {
        job->Wait();
        EXPECT_FALSE(job->Pending());
    }
    for (int i = 0; i < kJobs; ++i)
        EXPECT_EQ(2 * i, seen[static_cast<size_t>(i)]);
    jobs.front()->value = -7;
    BackgroundQueue::Shared().Post(*jobs.front());
    jobs.front()->Wait();
    EXPECT_EQ(-7, seen.front());
}

// A process forked after the thread started has no thread: its jobs run when posted, instead
// of waiting for ever.
TEST(BackgroundQueue, AForkedProcessRunsItsJobsItself) {
    std::vector<int> seen;
    Append warm;
    warm.out = &seen;
    BackgroundQueue::Shared().Post(warm);
    warm.Wait();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Append job;
        job.out = &seen;
        job.value = 7;
        BackgroundQueue::Shared().Post(job);
        job.Wait();
        _exit(seen.size() == 2 && seen.back() == 7 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
