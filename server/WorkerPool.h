#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <httplib.h>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

// The HTTP server's workers. A worker serves one connection for as long as
// the client keeps it alive, so a fixed pool would leave new clients waiting
// behind kept-alive ones: this pool starts a worker whenever a connection
// would otherwise wait, up to a cap. Beyond the cap at most queueCap
// connections wait; any more are run at once on the accepting thread with
// RefusingConnection() true, so that they are turned away without a worker.
// Workers beyond the initial ones end after idleTime without work.
class TWorkerPool : public httplib::TaskQueue
{
public:
    TWorkerPool(size_t initial, size_t cap, size_t queueCap, std::chrono::milliseconds idleTime);
    ~TWorkerPool() override;
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    size_t Workers() const;

private:
    using TThreads = std::list<std::thread>;
    void StartWorker(); // with FLock held
    void Work(TThreads::iterator self);
    void JoinFinished(); // without FLock held

    const size_t FInitial;
    const size_t FCap;
    const size_t FQueueCap;
    const std::chrono::milliseconds FIdleTime;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FJobs;
    TThreads FThreads;
    TThreads FFinished; // ended for want of work, not joined yet
    size_t FIdle = 0;
    bool FShutdown = false;
};

// True while a connection the pool turns away is being run (on the accepting thread).
bool RefusingConnection();
