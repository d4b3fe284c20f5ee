/*
 * Runs a loopback HTTP server that stands in for the update endpoint. Each POST is decoded into a
 * TUpdateCall, recorded in FCalls under FLock, and answered with whatever bytes the handler
 * returns. PassTo builds a handler that forwards the raw request to a real endpoint. Scripted
 * builds one that answers UpdateCheck, UpdateSize and UpdateChunk from a TScript through a
 * dispatcher. The server thread appends calls while tests read or clear the list, so both sides
 * take the same lock; the constructor starts that thread and the destructor stops and joins it.
 */
#include "tests/update/UpdateTap.h"

#include "contracts/ServerAddress.h"
#include "contracts/UpdateLibrary_Intf.h"
#include "platform/rpc/ROBinSerializer.h"
#include "platform/rpc/RODispatcher.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"
#include "platform/rtl/Exceptions.h"

#include <QMutexLocker>
#include <httplib.h>

namespace {

// Turns a raw request into a TUpdateCall. If the whole message cannot be decoded, the call is
// still recorded, with the reason in Method.
TUpdateCall Decode(const QByteArray& request)
{
    TUpdateCall call;
    try {
        const TROWireMessage message = DecodeWireMessage(request);
        call.Method = message.Method;
        TROBinSerializer params(std::as_const(message.Params));
        // Each method carries only some of these.
        const auto tryRead = [](auto read) {
            try {
                read();
            } catch (const Exception&) {
            }
        };
        tryRead([&] { params.ReadAnsiString(QStringLiteral("FileName"), call.FileName); });
        tryRead([&] { params.ReadAnsiString(QStringLiteral("Version"), call.Version); });
        tryRead([&] { params.ReadInteger(QStringLiteral("StartPos"), call.StartPos); });
        tryRead([&] { params.ReadInteger(QStringLiteral("Count"), call.Count); });
    } catch (const Exception& e) {
        call.Method = QStringLiteral("undecodable: %1").arg(e.Message());
    }
    return call;
}

} // namespace

TUpdateTap::TUpdateTap(THandler handler) : FHandler(std::move(handler)), FServer(std::make_unique<httplib::Server>())
{
    // httplib treats the route as a regular expression, so each dot in the endpoint path is
    // escaped to match only a literal dot.
    const std::string pattern =
        QString::fromLatin1(UpdateEndpointPath).replace(u'.', QLatin1String("\\.")).toStdString();
    FServer->Post(pattern, [this](const httplib::Request& req, httplib::Response& res) {
        const QByteArray body(req.body.data(), qsizetype(req.body.size()));
        const TUpdateCall call = Decode(body);
        {
            QMutexLocker lock(&FLock);
            FCalls << call;
        }
        QByteArray answer;
        try {
            // A handler that throws a std::exception is treated like one that answers nothing.
            answer = FHandler(call, body);
        } catch (const std::exception&) {
        }
        // An empty answer becomes HTTP 500, so the client sees a failed call rather than an empty
        // reply.
        if (answer.isEmpty()) {
            res.status = 500;
            return;
        }
        res.set_content(answer.constData(), size_t(answer.size()), "application/octet-stream");
    });
    // Binding before the thread starts means FPort, and so BaseUrl, is known as soon as the
    // constructor returns. A failed bind gives a non-positive port, and the wait loop below is
    // then skipped.
    FPort = FServer->bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer->listen_after_bind(); });
    // Requests before the loop runs would wait in the listen queue anyway; this
    // only keeps a test from racing the thread's start.
    while (FPort > 0 && !FServer->is_running())
        std::this_thread::yield();
}

TUpdateTap::~TUpdateTap()
{
    // stop makes listen_after_bind return; without it, join would block forever.
    FServer->stop();
    FThread.join();
}

QString TUpdateTap::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}

QList<TUpdateCall> TUpdateTap::Calls() const
{
    QMutexLocker lock(&FLock);
    // Returns a copy taken under the lock, so the caller can walk it while the server thread keeps
    // appending.
    return FCalls;
}

QStringList TUpdateTap::Methods() const
{
    QStringList methods;
    // Each entry is the method and the file name joined by a blank, e.g. "UpdateSize " with a
    // trailing blank when no FileName was sent.
    for (const TUpdateCall& call : Calls())
        methods << call.Method + u' ' + call.FileName;
    return methods;
}

void TUpdateTap::ClearCalls()
{
    QMutexLocker lock(&FLock);
    FCalls.clear();
}

TUpdateTap::THandler TUpdateTap::PassTo(const QString& baseUrl)
{
    const QString endpoint = UpdateEndpoint(baseUrl);
    return [endpoint](const TUpdateCall&, const QByteArray& request) {
        TROWinInetHTTPChannel channel;
        channel.SetTargetURL(endpoint);
        // The request bytes are forwarded unchanged, and the remote reply goes back through the
        // tap as the answer.
        return channel.Dispatch(request, false, DefaultMaxMessageSize);
    };
}

TUpdateTap::THandler TUpdateTap::Scripted(TScript script)
{
    // The dispatcher and the script are held by shared pointers, so the returned lambdas keep them
    // alive after Scripted returns.
    auto service = std::make_shared<TRODispatcher>();
    const QString library = QString::fromLatin1(UpdateLibrary_LibraryName);
    const QString name = QStringLiteral("UpdateService");
    auto shared = std::make_shared<TScript>(std::move(script));
    service->AddMethod(library, name, QStringLiteral("UpdateCheck"), [shared](TROServerCall& call) {
        call.Results().WriteBoolean(QStringLiteral("Result"), shared->Check);
    });
    service->AddMethod(library, name, QStringLiteral("UpdateSize"), [shared](TROServerCall& call) {
        call.Results().WriteInteger(QStringLiteral("Result"), shared->Size);
    });
    service->AddMethod(library, name, QStringLiteral("UpdateChunk"), [shared](TROServerCall& call) {
        qint32 startPos = 0;
        call.Params().ReadInteger(QStringLiteral("StartPos"), startPos);
        // Chunk gives the block for startPos and the position to ask for next; both are written so
        // the client can carry on from there.
        const auto [block, next] = shared->Chunk(startPos);
        call.Results().WriteBinary(QStringLiteral("Result"), block);
        call.Results().WriteInteger(QStringLiteral("StartPos"), next);
    });
    return [service](const TUpdateCall&, const QByteArray& request) { return service->Dispatch(request); };
}
