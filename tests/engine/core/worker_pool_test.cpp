#include "engine/core/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using engine::WorkerPool;

// Every piece of every batch runs exactly once and is done when Run returns, whatever the
// batch size, however long the workers slept in between, and with or without helpers.
// A share per thread is a bit of one word, so a pool has at most 31 helpers.
TEST(WorkerPool, RunsEveryPieceOnceBeforeReturning) {
    for (int helpers : {0, 1, 3, 40}) {
        WorkerPool pool(helpers);
        EXPECT_EQ(pool.threads(), std::min(helpers, 31) + 1);
        std::vector<int> runs;
        for (int batch = 0; batch < 300; ++batch) {
            // Fewer pieces than threads first, then all sorts of sizes.
            const int count = batch < 6 ? batch : (batch * 37) % 200;
            runs.assign(count, 0);
            pool.Run(count, [&](int i) { ++runs[i]; });
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(runs[i], 1) << helpers << " helpers, batch " << batch << " piece " << i;
            // Now and then long enough for the workers to fall asleep.
            if (batch % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

TEST(WorkerPool, SharesABigBatchAmongItsThreads) {
    WorkerPool pool(3);
    std::atomic<int> busy = 0, most = 0;
    pool.Run(64, [&](int) {
        const int now = ++busy;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --busy;
    });
    EXPECT_GT(most.load(), 1);
}

}  // namespace
