#include "server/WorkerPool.h"

#include <algorithm>

namespace {

thread_local bool tRefusing = false;

} // namespace

bool RefusingConnection()
{
    return tRefusing;
}

TWorkerPool::TWorkerPool(size_t initial, size_t cap, size_t queueCap, std::chrono::milliseconds idleTime)
    : FInitial(std::min(initial, std::max<size_t>(1, cap))), FCap(std::max<size_t>(1, cap)), FQueueCap(queueCap),
      FIdleTime(idleTime)
{
    std::lock_guard lock(FLock);
    for (size_t i = 0; i < FInitial; ++i)
        StartWorker();
}

TWorkerPool::~TWorkerPool()
{
    shutdown();
}

void TWorkerPool::enqueue(std::function<void()> fn)
{
    JoinFinished();
    {
        std::lock_guard lock(FLock);
        const bool full = FThreads.size() >= FCap;
        if (!full || FJobs.size() < FIdle + FQueueCap) {
            FJobs.push_back(std::move(fn));
            // Every waiting connection gets a worker of its own while the cap allows.
            if (FJobs.size() > FIdle && !full)
                StartWorker();
            else
                FWake.notify_one();
            return;
        }
    }
    // Turned away here: the connection only gets its refusal, never a worker.
    tRefusing = true;
    fn();
    tRefusing = false;
}

void TWorkerPool::shutdown()
{
    TThreads threads;
    {
        std::lock_guard lock(FLock);
        FShutdown = true;
        threads.swap(FThreads);
    }
    FWake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    JoinFinished();
}

size_t TWorkerPool::Workers() const
{
    std::lock_guard lock(FLock);
    return FThreads.size();
}

void TWorkerPool::StartWorker()
{
    // The worker takes FLock before it looks at its iterator, and FLock is
    // held here until the thread is stored.
    const auto self = FThreads.emplace(FThreads.end());
    *self = std::thread([this, self] { Work(self); });
}

void TWorkerPool::JoinFinished()
{
    TThreads finished;
    {
        std::lock_guard lock(FLock);
        finished.swap(FFinished);
    }
    for (std::thread& thread : finished)
        thread.join();
}

void TWorkerPool::Work(TThreads::iterator self)
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(FLock);
            ++FIdle;
            const bool woken = FWake.wait_for(lock, FIdleTime, [this] { return !FJobs.empty() || FShutdown; });
            --FIdle;
            if (!woken && !FShutdown) {
                if (FThreads.size() <= FInitial)
                    continue;
                // Past the burst: this worker ends; the next connection or the shutdown joins it.
                FFinished.splice(FFinished.end(), FThreads, self);
                return;
            }
            if (FJobs.empty())
                return; // shut down, nothing left
            job = std::move(FJobs.front());
            FJobs.pop_front();
        }
        job();
    }
}
