/*
 * Runs one remote call at a time over a transport channel. InitializeRequestMessage fills a
 * request with the client id and the names of the library, service and method, and opens a
 * serializer that writes parameters into it. Dispatch, or RequestBytes with TakeAnswer, sends it,
 * decodes the answer and checks it. The serializer is then replaced by a read-only one over the
 * answer's values. FreeStream drops the whole call state.
 */
#include "platform/rpc/ROBinMessage.h"

#include "platform/os/SystemGuid.h"
#include "platform/rpc/ROBinSerializer.h"
#include "platform/rpc/ROException.h"
#include "platform/rpc/ROTransportChannel.h"
#include "platform/rpc/RpcLog.h"

// Holds the state of the call in progress. Channel is the caller's channel and is not owned.
// Current writes the request first and then reads the answer.
struct TROBinMessage::TCallState
{
    TROTransportChannel* Channel = nullptr;
    TROWireMessage Request;
    TROWireMessage Answer;
    std::unique_ptr<TROBinSerializer> Current;
};

TROBinMessage::TROBinMessage() : FMaxMessageSize(DefaultMaxMessageSize)
{
    CreateSystemGuid(FClientID);
}

TROBinMessage::~TROBinMessage() = default;

void TROBinMessage::InitializeRequestMessage(TROTransportChannel& channel, const QString& library,
                                             const QString& service, const QString& method)
{
    // A new call replaces any call state still held, with no check.
    FCall = std::make_unique<TCallState>();
    FCall->Channel = &channel;
    FCall->Request.Kind = TROMessageKind::Request;
    FCall->Request.ClientID = FClientID;
    FCall->Request.Library = library;
    FCall->Request.Service = service;
    FCall->Request.Method = method;
    FCall->Current = std::make_unique<TROBinSerializer>(FCall->Request.Params);
}

TROSerializer& TROBinMessage::Serializer()
{
    if (!FCall)
        throw EROException(QStringLiteral("No call is in progress on this message"));
    return *FCall->Current;
}

// RequestBytes runs first and throws when no call is in progress, before the channel is touched.
void TROBinMessage::Dispatch()
{
    const QByteArray bytes = RequestBytes();
    TakeAnswer(FCall->Channel->Dispatch(bytes, FUseCompression, FMaxMessageSize));
}

QByteArray TROBinMessage::RequestBytes() const
{
    if (!FCall)
        throw EROException(QStringLiteral("No call is in progress on this message"));
    const TROWireMessage& request = FCall->Request;
    QByteArray bytes = EncodeWireMessage(request, FMaxMessageSize);
    qCDebug(lcRpc) << "call" << request.Library << request.Service << request.Method << bytes.size() << "bytes";
    return bytes;
}

void TROBinMessage::TakeAnswer(const QByteArray& answerBytes)
{
    if (!FCall)
        throw EROException(QStringLiteral("No call is in progress on this message"));
    const TROWireMessage& request = FCall->Request;
    // The writing serializer is dropped before the answer is decoded, so no more writes can reach
    // the request.
    FCall->Current.reset();
    FCall->Answer = DecodeWireMessage(answerBytes, FMaxMessageSize);
    const TROWireMessage& answer = FCall->Answer;
    // An exception answer is raised before the kind and names are checked.
    if (answer.Kind == TROMessageKind::Exception)
        RaiseRemoteException(answer.ExceptionClass, answer.ExceptionMessage);
    if (answer.Kind != TROMessageKind::Response || answer.Library != request.Library ||
        answer.Service != request.Service || answer.Method != request.Method)
        throw EROMessageError(QStringLiteral("The answer does not belong to the call %1.%2.%3")
                                  .arg(request.Library, request.Service, request.Method));
    // std::as_const selects the read-only constructor, so any write during reading throws.
    FCall->Current = std::make_unique<TROBinSerializer>(std::as_const(FCall->Answer.Params));
}

void TROBinMessage::FreeStream()
{
    FCall.reset();
}
