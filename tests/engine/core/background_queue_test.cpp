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

// Jobs run one at a time in the order posted, each is pending until it has run, and a job can
// be posted again once it has.
TEST(BackgroundQueue, RunsJobsInOrderAndWaitsEndWithTheJobDone) {
    std::vector<int> seen;
    std::vector<std::unique_ptr<Append>> jobs;
    for (int i = 0; i < 200; ++i) {
        jobs.push_back(std::make_unique<Append>());
        jobs.back()->out = &seen;
        jobs.back()->value = i;
        BackgroundQueue::Shared().Post(*jobs.back());
    }
    jobs.back()->Wait();
    for (const auto& job : jobs)
        EXPECT_FALSE(job->Pending());
    ASSERT_EQ(200u, seen.size());
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(i, seen[static_cast<size_t>(i)]);
    jobs.front()->value = -1;
    BackgroundQueue::Shared().Post(*jobs.front());
    jobs.front()->Wait();
    EXPECT_EQ(-1, seen.back());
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
