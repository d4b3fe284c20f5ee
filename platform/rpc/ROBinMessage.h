#pragma once

#include "platform/rpc/ROComplexType.h"
#include "platform/rtl/Guid.h"

#include <memory>

class TROTransportChannel;

// The binary message: the client id and settings shared by every call made on
// it, and the state of the one call in progress. Proxies that share a message
// share its client id; they must not call at the same time.
class TROBinMessage
{
public:
    TROBinMessage(); // draws a new client id
    ~TROBinMessage();
    TROBinMessage(const TROBinMessage&) = delete;
    TROBinMessage& operator=(const TROBinMessage&) = delete;

    const TGUID& ClientID() const { return FClientID; }
    void SetClientID(const TGUID& id) { FClientID = id; }
    // Asks the server for compressed answers (the channel decompresses them).
    bool UseCompression() const { return FUseCompression; }
    void SetUseCompression(bool on) { FUseCompression = on; }
    qint64 MaxMessageSize() const { return FMaxMessageSize; }
    void SetMaxMessageSize(qint64 bytes) { FMaxMessageSize = bytes; }

    // A call: initialise, write the parameters through Serializer(), Dispatch,
    // read the answer's values through Serializer(), FreeStream.
    void InitializeRequestMessage(TROTransportChannel& channel, const QString& library, const QString& service,
                                  const QString& method);
    TROSerializer& Serializer();
    // Sends the request and reads the answer; an exception answer raises the
    // class registered under its name (EROException when none is).
    void Dispatch();
    // Dispatch in two halves, for callers that carry the bytes themselves
    // (several calls in flight): the request as it would be sent, and the
    // answer taken from bytes, checked as Dispatch checks it.
    QByteArray RequestBytes() const;
    void TakeAnswer(const QByteArray& answer);
    void FreeStream();
    bool HasCallState() const { return FCall != nullptr; }

private:
    struct TCallState;
    TGUID FClientID;
    bool FUseCompression = true;
    qint64 FMaxMessageSize;
    std::unique_ptr<TCallState> FCall;
};

// Releases a message's call state when the scope ends, on every path.
class TROCallScope
{
public:
    explicit TROCallScope(TROBinMessage& message) : FMessage(message) {}
    ~TROCallScope() { FMessage.FreeStream(); }
    TROCallScope(const TROCallScope&) = delete;
    TROCallScope& operator=(const TROCallScope&) = delete;

private:
    TROBinMessage& FMessage;
};
