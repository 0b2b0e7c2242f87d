#pragma once

#include "engine/core/worker_pool.h"

namespace engine {

/// Runs `row(i)` once for every i in 0..rows-1, the rows shared among the threads of the shared
/// worker pool (the calling one included), and returns when all are done. For work whose rows
/// depend on nothing but their inputs (height fields, procedural pictures), so the result is
/// the same whichever thread works a row out. Inside a piece of a batch the rows run on the
/// calling thread, one after another. `row` must not throw. Called on the game thread, as
/// every batch of the pool is.
template <class Row>
void ParallelRows(int rows, Row&& row) {
    if (WorkerPool::InJob()) {
        for (int i = 0; i < rows; ++i)
            row(i);
        return;
    }
    WorkerPool::Shared().Run(rows, row);
}

}  // namespace engine
