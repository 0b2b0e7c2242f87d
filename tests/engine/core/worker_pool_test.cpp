#include "engine/core/worker_pool.h"

#include <gtest/gtest.h>

#include "harness/game_harness.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using engine::WorkerPool;

// Every piece of every batch runs exactly once and is done when Run returns, whatever the
// batch size, however long the workers slept in between, and with or without helpers.
// A pool has at most 31 helpers, however many are asked for.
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

// A started batch runs beside the caller: what the caller waits for is done when it looks,
// every piece runs once, and its finish runs once, on the caller, before anything sent after.
TEST(WorkerPool, AStartedBatchEndsWithItsFinishBeforeTheNextBatch) {
    for (int helpers : {0, 3}) {
        WorkerPool pool(helpers);
        for (int round = 0; round < 50; ++round) {
            const int count = 1 + (round * 13) % 90;
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            struct Job {
                std::vector<std::atomic<int>>* runs;
                void operator()(int i) const { (*runs)[static_cast<size_t>(i)].fetch_add(1); }
            } job{&runs};
            struct Finish {
                int calls = 0;
                bool allRan = true;
                std::vector<std::atomic<int>>* runs;
            } finish{0, true, &runs};
            pool.Start(
                job, count,
                [](void* c) {
                    auto& f = *static_cast<Finish*>(c);
                    ++f.calls;
                    for (auto& r : *f.runs)
                        f.allRan = f.allRan && r.load() == 1;
                },
                &finish);
            const size_t last = static_cast<size_t>(count) - 1;
            pool.HelpUntil([&] { return runs[last].load() == 1; });
            EXPECT_EQ(1, runs[last].load());
            // The next batch (every other round) or a plain settle ends this one first.
            if (round % 2) {
                std::vector<int> after(4, 0);
                pool.Run(4, [&](int i) { after[static_cast<size_t>(i)] = finish.calls; });
                EXPECT_EQ(std::vector<int>(4, 1), after) << helpers << " helpers, round " << round;
            } else {
                pool.Settle();
            }
            pool.Settle();  // nothing more to settle
            EXPECT_EQ(1, finish.calls) << helpers << " helpers, round " << round;
            EXPECT_TRUE(finish.allRan) << helpers << " helpers, round " << round;
        }
    }
}

#if !defined(NDEBUG)
// Debug builds stop at once when a piece of a batch changes the transform tree or works out a
// world pose that was not worked out before the batch (the pieces of two bodies under one
// parent would fill the parent's cache at the same time); reading what is up to date is fine.
TEST(WorkerPoolDeathTest, APieceThatChangesTransformsStopsADebugBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing_support::GameHarness game;
    engine::GameObject* parent = engine::GameObject::Create("Parent");
    engine::GameObject* child = engine::GameObject::Create("Child", parent->transform());
    child->transform()->SetLocalPosition(engine::Vector3(1, 0, 0));
    (void)child->transform()->position();
    WorkerPool pool(1);
    float x[2] = {0.0f, 0.0f};
    pool.Run(2, [&](int i) { x[i] = child->transform()->position().x; });  // up to date: a read
    EXPECT_EQ(1.0f, x[0]);
    EXPECT_EQ(1.0f, x[1]);
    EXPECT_DEATH(
        pool.Run(2, [&](int) { child->transform()->SetLocalPosition(engine::Vector3(2, 0, 0)); }),
        "a transform moved inside work on the worker threads");
    parent->transform()->SetLocalPosition(engine::Vector3(0, 1, 0));
    EXPECT_DEATH(pool.Run(2, [&](int) { (void)child->transform()->rotation(); }),
                 "world pose was worked out inside work");
}
#endif

}  // namespace
