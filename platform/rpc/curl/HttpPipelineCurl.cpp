// Requests in flight on libcurl's multi interface: one easy handle per slot,
// made once and sent again with a new body, so connections, buffers and
// options are kept for the whole exchange.
#include "platform/rpc/ROException.h"
#include "platform/rpc/ROHttpPipeline.h"
#include "platform/rpc/curl/CurlEasy.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace {

struct TCurlMultiDeleter
{
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

struct TSlot
{
    TCurlAnswer Answer;
    TCurlHandle Handle;
    QByteArray Request;
    bool Added = false; // to the multi handle
    bool Done = false;
    CURLcode Result = CURLE_OK;
};

class TCurlPipeline : public TROHttpPipeline
{
public:
    TCurlPipeline(const TROHttpSettings& settings, bool acceptCompressed, qint64 maxAnswerSize, int capacity)
        : FSettings(settings), FMaxAnswerSize(maxAnswerSize), FHeaders(NewPostHeaders())
    {
        CurlGlobalInit();
        FMulti.reset(curl_multi_init());
        if (!FMulti)
            throw EROTransportError(EROTransportError::TKind::Other, settings.TargetURL,
                                    QStringLiteral("cannot create an HTTP session"));
        capacity = std::max(1, capacity);
        curl_multi_setopt(FMulti.get(), CURLMOPT_MAX_HOST_CONNECTIONS, long(capacity));
        curl_multi_setopt(FMulti.get(), CURLMOPT_MAXCONNECTS, long(capacity));
        FSlots.resize(size_t(capacity));
        for (TSlot& slot : FSlots) {
            slot.Handle = NewCurlHandle(settings.TargetURL);
            SetPostOptions(slot.Handle.get(), FSettings, FHeaders.get(), acceptCompressed, slot.Answer);
            curl_easy_setopt(slot.Handle.get(), CURLOPT_PRIVATE, &slot);
            FFree.push_back(&slot);
        }
    }

    ~TCurlPipeline() override { Abandon(); }

    int Capacity() const override { return int(FSlots.size()); }
    int InFlight() const override { return int(FQueue.size()); }
    int Pending() const override
    {
        return int(std::count_if(FQueue.begin(), FQueue.end(), [](const TSlot* slot) { return !slot->Done; }));
    }

    void Send(const QByteArray& body, qint64 maxAnswerSize) override
    {
        Release();
        if (FFree.empty())
            throw EROException(QStringLiteral("More requests than the pipeline carries"));
        TSlot* slot = FFree.back();
        FFree.pop_back();
        slot->Request = body;
        slot->Answer.Reset(maxAnswerSize > 0 ? std::min(maxAnswerSize, FMaxAnswerSize) : FMaxAnswerSize);
        slot->Done = false;
        CURL* h = slot->Handle.get();
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, slot->Request.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(slot->Request.size()));
        if (curl_multi_add_handle(FMulti.get(), h) != CURLM_OK) {
            FFree.push_back(slot);
            throw EROTransportError(EROTransportError::TKind::Other, FSettings.TargetURL,
                                    QStringLiteral("cannot start a request"));
        }
        slot->Added = true;
        FQueue.push_back(slot);
        // Starts the exchange now, so it runs while the caller does other work.
        Perform();
    }

    bool Advance() override
    {
        Release();
        if (FQueue.empty())
            throw EROException(QStringLiteral("No request is waiting for its answer"));
        Perform();
        if (!FQueue.front()->Done) {
            curl_multi_poll(FMulti.get(), nullptr, 0, 1000, nullptr);
            Perform();
        }
        return FQueue.front()->Done;
    }

    QByteArrayView Receive() override
    {
        while (!Advance()) {
        }
        TSlot* front = FQueue.front();
        FQueue.pop_front();
        FTaken = front;
        Detach(*front);
        CheckExchange(front->Handle.get(), front->Result, front->Answer, FSettings);
        return QByteArrayView(front->Answer.Body);
    }

    void Abandon() override
    {
        Release();
        for (TSlot* slot : FQueue) {
            Detach(*slot);
            FFree.push_back(slot);
        }
        FQueue.clear();
    }

private:
    // Moves every exchange on as far as it can without waiting, and marks
    // those that have ended.
    void Perform()
    {
        int running = 0;
        const CURLMcode rc = curl_multi_perform(FMulti.get(), &running);
        if (rc != CURLM_OK)
            throw EROTransportError(EROTransportError::TKind::Other, FSettings.TargetURL,
                                    QString::fromUtf8(curl_multi_strerror(rc)));
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(FMulti.get(), &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            char* data = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &data);
            auto* slot = reinterpret_cast<TSlot*>(data);
            slot->Result = message->data.result;
            slot->Done = true;
        }
    }

    // Out of the multi handle: an exchange still running is cut off, and its
    // connection closed; an ended one leaves its connection for the next.
    void Detach(TSlot& slot)
    {
        if (slot.Added)
            curl_multi_remove_handle(FMulti.get(), slot.Handle.get());
        slot.Added = false;
    }

    // The answer handed out by Receive is no longer needed.
    void Release()
    {
        if (FTaken)
            FFree.push_back(std::exchange(FTaken, nullptr));
    }

    TROHttpSettings FSettings;
    qint64 FMaxAnswerSize;
    TCurlList FHeaders;
    // Declared before the slots, so the multi handle goes first when freed.
    std::vector<TSlot> FSlots;
    std::unique_ptr<CURLM, TCurlMultiDeleter> FMulti;
    std::vector<TSlot*> FFree;
    std::deque<TSlot*> FQueue;
    TSlot* FTaken = nullptr;
};

} // namespace

std::unique_ptr<TROHttpPipeline> CreateHttpPipeline(const TROHttpSettings& settings, bool acceptCompressed,
                                                    qint64 maxAnswerSize, int capacity)
{
    if (settings.TargetURL.isEmpty())
        throw EROTransportError(EROTransportError::TKind::Other, settings.TargetURL,
                                QStringLiteral("no target address is set"));
    return std::make_unique<TCurlPipeline>(settings, acceptCompressed, maxAnswerSize, capacity);
}
