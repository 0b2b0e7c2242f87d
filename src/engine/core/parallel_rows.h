#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace engine {

/// Runs `row(i)` once for every i in 0..rows-1, the rows shared among up to `maxThreads`
/// threads (the calling one included), and returns when all are done. For work whose rows
/// depend on nothing but their inputs (height fields, procedural pictures), so the result is
/// the same whichever thread works a row out. `row` must not throw.
template <class Row>
void ParallelRows(int rows, Row&& row, int maxThreads = 8) {
    const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                                   std::max(1, std::min(rows, maxThreads)));
    std::atomic<int> next = 0;
    auto work = [&] {
        for (int i = next++; i < rows; i = next++)
            row(i);
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(work);
    work();
    for (auto& t : helpers)
        t.join();
}

}  // namespace engine
