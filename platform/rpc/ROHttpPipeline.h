#pragma once

#include "platform/rpc/ROWinInetHTTPChannel.h"

#include <QByteArrayView>
#include <memory>

// Several POSTs to the channel's target in flight at once, each on a
// kept-alive connection of its own, driven by the caller's thread while it
// waits for an answer (no thread of its own). Answers are taken in the order
// the requests were sent, whatever order they arrive in; time-outs, statuses
// and size limits are the channel's.
class TROHttpPipeline
{
public:
    virtual ~TROHttpPipeline() = default;

    // The most requests in flight at once, answered or not.
    virtual int Capacity() const = 0;
    virtual int InFlight() const = 0;
    // Requests in flight whose answers are not complete yet.
    virtual int Pending() const = 0;
    // Sends a request behind those in flight; the pipeline keeps `body` (a
    // shared copy) until its answer is taken. At most Capacity() at once. Its
    // answer may have up to `maxAnswerSize` bytes when that is given (> 0) and
    // smaller than the pipeline's own limit, which is the bound otherwise.
    virtual void Send(const QByteArray& body, qint64 maxAnswerSize = 0) = 0;
    // Lets the exchanges run, waiting a short while for one to move on; true
    // once the oldest request's exchange has ended, so that a caller can send
    // more as answers arrive while it waits for that one.
    virtual bool Advance() = 0;
    // Waits for the answer to the oldest request in flight and hands over its
    // body, valid until the next call on the pipeline; raises EROTransportError
    // as the channel does.
    virtual QByteArrayView Receive() = 0;
    // Drops every request in flight, answered or not.
    virtual void Abandon() = 0;
};

std::unique_ptr<TROHttpPipeline> CreateHttpPipeline(const TROHttpSettings& settings, bool acceptCompressed,
                                                    qint64 maxAnswerSize, int capacity);
