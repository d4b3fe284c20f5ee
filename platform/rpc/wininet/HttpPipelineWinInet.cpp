// Requests in flight over WinINet. WinINet's synchronous calls carry one
// exchange at a time, and its asynchronous mode would run our code on its own
// threads; so here the requests queue and each exchange runs on the caller's
// thread when its answer is awaited, over the backend's kept-alive session.
// The order, errors and limits are those of the other backend; requests
// abandoned before their turn are never sent.
#include "platform/rpc/ROException.h"
#include "platform/rpc/ROHttpPipeline.h"

#include <algorithm>
#include <deque>
#include <exception>

namespace {

struct TSlot
{
    QByteArray Request;
    qint64 MaxAnswerSize = 0;
    QByteArray Answer;
    std::exception_ptr Error;
    bool Done = false;
};

class TWinInetPipeline : public TROHttpPipeline
{
public:
    TWinInetPipeline(const TROHttpSettings& settings, bool acceptCompressed, qint64 maxAnswerSize, int capacity)
        : FSettings(settings), FAcceptCompressed(acceptCompressed), FMaxAnswerSize(maxAnswerSize),
          FCapacity(std::max(1, capacity)), FBackend(CreateHttpBackend())
    {}

    int Capacity() const override { return FCapacity; }
    int InFlight() const override { return int(FQueue.size()); }
    int Pending() const override
    {
        return int(std::count_if(FQueue.begin(), FQueue.end(), [](const TSlot& slot) { return !slot.Done; }));
    }

    void Send(const QByteArray& body, qint64 maxAnswerSize) override
    {
        if (InFlight() >= FCapacity)
            throw EROException(QStringLiteral("More requests than the pipeline carries"));
        FQueue.push_back(
            TSlot{body, maxAnswerSize > 0 ? std::min(maxAnswerSize, FMaxAnswerSize) : FMaxAnswerSize, {}, {}, false});
    }

    bool Advance() override
    {
        if (FQueue.empty())
            throw EROException(QStringLiteral("No request is waiting for its answer"));
        Exchange(FQueue.front());
        return true;
    }

    QByteArrayView Receive() override
    {
        Advance();
        TSlot slot = std::move(FQueue.front());
        FQueue.pop_front();
        if (slot.Error)
            std::rethrow_exception(slot.Error);
        FTaken = std::move(slot.Answer);
        return QByteArrayView(FTaken);
    }

    void Abandon() override { FQueue.clear(); }

private:
    // A failed exchange keeps its error for Receive, as a failed transfer of
    // the other backend does.
    void Exchange(TSlot& slot)
    {
        if (slot.Done)
            return;
        try {
            slot.Answer = FBackend->Post(FSettings, slot.Request, FAcceptCompressed, slot.MaxAnswerSize);
        } catch (...) {
            slot.Error = std::current_exception();
        }
        slot.Done = true;
    }

    TROHttpSettings FSettings;
    bool FAcceptCompressed;
    qint64 FMaxAnswerSize;
    int FCapacity;
    std::unique_ptr<TROHttpBackend> FBackend;
    std::deque<TSlot> FQueue;
    QByteArray FTaken; // the answer last handed over
};

} // namespace

std::unique_ptr<TROHttpPipeline> CreateHttpPipeline(const TROHttpSettings& settings, bool acceptCompressed,
                                                    qint64 maxAnswerSize, int capacity)
{
    return std::make_unique<TWinInetPipeline>(settings, acceptCompressed, maxAnswerSize, capacity);
}
