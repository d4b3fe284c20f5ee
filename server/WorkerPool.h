#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <thread>
#include <vector>

// The HTTP server's workers. A worker serves one connection for as long as
// the client keeps it alive, so a fixed pool would leave new clients waiting
// behind kept-alive ones: this pool starts a worker whenever a connection
// would otherwise wait, up to a cap, and keeps its workers for the next
// connections (an idle worker only waits on a condition).
class TWorkerPool : public httplib::TaskQueue
{
public:
    TWorkerPool(size_t initial, size_t cap);
    ~TWorkerPool() override;
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    size_t Workers() const;

private:
    void StartWorker(); // with FLock held
    void Work();

    const size_t FCap;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FJobs;
    std::vector<std::thread> FThreads;
    size_t FIdle = 0;
    bool FShutdown = false;
};
