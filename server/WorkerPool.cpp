#include "server/WorkerPool.h"

#include <algorithm>

TWorkerPool::TWorkerPool(size_t initial, size_t cap) : FCap(std::max<size_t>(1, cap))
{
    std::lock_guard lock(FLock);
    for (size_t i = 0; i < std::min(initial, FCap); ++i)
        StartWorker();
}

TWorkerPool::~TWorkerPool()
{
    shutdown();
}

void TWorkerPool::enqueue(std::function<void()> fn)
{
    std::lock_guard lock(FLock);
    FJobs.push_back(std::move(fn));
    // Every waiting connection gets a worker of its own while the cap allows.
    if (FJobs.size() > FIdle && FThreads.size() < FCap)
        StartWorker();
    else
        FWake.notify_one();
}

void TWorkerPool::shutdown()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(FLock);
        FShutdown = true;
        threads.swap(FThreads);
    }
    FWake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

size_t TWorkerPool::Workers() const
{
    std::lock_guard lock(FLock);
    return FThreads.size();
}

void TWorkerPool::StartWorker()
{
    FThreads.emplace_back([this] { Work(); });
}

void TWorkerPool::Work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(FLock);
            ++FIdle;
            FWake.wait(lock, [this] { return !FJobs.empty() || FShutdown; });
            --FIdle;
            if (FJobs.empty())
                return; // shut down, nothing left
            job = std::move(FJobs.front());
            FJobs.pop_front();
        }
        job();
    }
}
