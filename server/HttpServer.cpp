#include "server/HttpServer.h"

#include "contracts/ServerAddress.h"
#include "platform/os/Socket.h"
#include "platform/rpc/RODispatcher.h"
#include "platform/rtl/Exceptions.h"
#include "server/LimitedServer.h"
#include "server/ServerLog.h"
#include "server/Services.h"
#include "server/WorkerPool.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <httplib.h>
#include <sys/socket.h>

namespace {

// Small answers are not worth the work of compressing.
constexpr qsizetype MinCompressSize = 1024;
// Large answers are mostly file pieces, often compressed already: a sample
// from their middle tells whether the whole is worth the work (on such data
// gzip costs more time than the transfer it saves). The sample is kept small:
// it is taken for every piece.
constexpr qsizetype SampleSize = 4 * 1024;

// The bytes of request bodies in flight, across all connections.
class TBodyBudget
{
public:
    explicit TBodyBudget(qint64 limit) : FLimit(limit) {}
    // Takes bytes more for a body that holds held; when they do not fit, the
    // body is refused and gives back what it holds in the same step, so that
    // the bodies still in flight never see the refused one's share.
    bool Take(qint64 bytes, qint64 held)
    {
        qint64 used = FUsed.load();
        bool fits;
        do
            fits = used + bytes <= FLimit;
        while (!FUsed.compare_exchange_weak(used, fits ? used + bytes : used - held));
        return fits;
    }
    void Give(qint64 bytes) { FUsed -= bytes; }

private:
    const qint64 FLimit;
    std::atomic<qint64> FUsed = 0;
};

// What a body with an announced length holds before its bytes arrive.
constexpr qint64 FirstReserve = 64 * 1024;

// One request's body as it comes in (already unpacked when it was sent
// gzipped), held to the message cap and to the shared budget. The status
// tells why it was refused.
class TRequestBody
{
public:
    TRequestBody(TBodyBudget& budget, qint64 cap) : FBudget(budget), FCap(cap) {}
    ~TRequestBody() { FBudget.Give(FTaken); }
    TRequestBody(const TRequestBody&) = delete;
    TRequestBody& operator=(const TRequestBody&) = delete;

    // A body whose length is announced: refused at once beyond the cap. Its
    // share of the budget is taken as its bytes arrive, not when announced: a
    // few silent clients announcing the cap would otherwise shut everyone out.
    bool Expect(qint64 length)
    {
        if (length > FCap)
            return Refuse(413);
        FBytes.reserve(qMin(length, FirstReserve));
        return true;
    }
    bool Append(const char* data, size_t size)
    {
        if (qint64(size) > FCap - FBytes.size())
            return Refuse(413);
        if (!Reserve(FBytes.size() + qint64(size)))
            return false;
        FBytes.append(data, qsizetype(size));
        return true;
    }
    const QByteArray& Bytes() const { return FBytes; }
    int Status() const { return FStatus; }

private:
    bool Reserve(qint64 total)
    {
        if (total <= FTaken)
            return true;
        if (!FBudget.Take(total - FTaken, FTaken)) {
            FTaken = 0;
            return Refuse(503);
        }
        FTaken = total;
        return true;
    }
    bool Refuse(int status)
    {
        FStatus = status;
        return false;
    }
    TBodyBudget& FBudget;
    const qint64 FCap;
    QByteArray FBytes;
    qint64 FTaken = 0;
    int FStatus = 0;
};

void Refuse(httplib::Response& res, int status)
{
    res.status = status;
    // What the client still sends of its body is not read.
    TLimitedServer::CloseAfterAnswer();
}

bool WorthCompressing(const QByteArray& message)
{
    if (message.size() <= 4 * SampleSize)
        return true;
    const QByteArray sample =
        GzipCompress(QByteArray::fromRawData(message.constData() + (message.size() - SampleSize) / 2, SampleSize));
    return !sample.isEmpty() && sample.size() < SampleSize * 9 / 10;
}

void Answer(const httplib::Request& req, httplib::Response& res, const QByteArray& message)
{
    if (message.size() >= MinCompressSize &&
        AcceptsGzip(QString::fromStdString(req.get_header_value("Accept-Encoding"))) && WorthCompressing(message)) {
        const QByteArray packed = GzipCompress(message);
        if (!packed.isEmpty() && packed.size() < message.size()) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(packed.constData(), size_t(packed.size()), "application/octet-stream");
            return;
        }
    }
    res.set_content(message.constData(), size_t(message.size()), "application/octet-stream");
}

} // namespace

struct THttpServer::TImpl
{
    explicit TImpl(const THttpServerSettings& settings)
        : Settings(settings), Server({.PerAddress = size_t(qMax(1, settings.ConnectionsPerAddress)),
                                      .RequestDeadline = std::chrono::seconds(qMax(1, settings.RequestDeadlineSeconds)),
                                      .KeepAlive = std::chrono::seconds(5)}),
          Budget(settings.BodyBudget)
    {}
    THttpServerSettings Settings;
    TLimitedServer Server;
    TBodyBudget Budget;
    socket_t ListenSocket = INVALID_SOCKET;
    int BindError = 0;
};

THttpServer::THttpServer(const THttpServerSettings& settings, const TRODispatcher& login, const TRODispatcher& update)
    : FImpl(std::make_unique<TImpl>(settings))
{
    httplib::Server& server = FImpl->Server;
    const int threads = qMax(1, settings.Threads);
    const size_t maxWorkers = size_t(qMax(threads, settings.MaxWorkers));
    const size_t waiting = size_t(qMax(0, settings.WaitingConnections));
    const auto idle = std::chrono::seconds(qMax(1, settings.WorkerIdleSeconds));
    // httplib takes the pool and frees it when it stops.
    server.new_task_queue = [=] { return new TWorkerPool(size_t(threads), maxWorkers, waiting, idle); };
    // Without it a small answer waits for the client's delayed acknowledgement
    // (headers and body go out in separate writes): about 40 ms a call.
    server.set_tcp_nodelay(true);
    // Every connection has a worker of its own: a busy client keeps it for
    // many calls, an idle one gives it up after a few seconds.
    server.set_keep_alive_max_count(10000);
    server.set_keep_alive_timeout(5);
    TImpl* impl = FImpl.get();
    server.set_socket_options([impl](socket_t socket) {
        // Not httplib's defaults: they share the port with any other server
        // bound to it (SO_REUSEPORT). A port in a closing connection's wait
        // may be taken again; a port in use may not.
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        impl->ListenSocket = socket;
    });
    const qint64 cap = settings.MaxMessageSize > 0 ? settings.MaxMessageSize : login.MaxMessageSize();
    server.set_payload_max_length(size_t(cap));

    // Only the two endpoints take a body, and only through the handlers
    // below, which hold it to the cap; anything else is answered before
    // httplib would read a body of its own accord.
    const std::string loginPath = LoginEndpointPath;
    const std::string updatePath = UpdateEndpointPath;
    server.set_pre_routing_handler([loginPath, updatePath](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "POST" && (req.path == loginPath || req.path == updatePath))
            return httplib::Server::HandlerResponse::Unhandled;
        const bool read = req.method == "GET" || req.method == "HEAD";
        // httplib never reads a body sent with a GET: its bytes would be
        // taken for the next request on the connection.
        const bool body = req.has_header("Transfer-Encoding") || req.get_header_value_count("Content-Length") > 1 ||
                          (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
        if (read && !body)
            return httplib::Server::HandlerResponse::Unhandled;
        Refuse(res, read ? 400 : req.method == "POST" ? 404 : 405);
        return httplib::Server::HandlerResponse::Handled;
    });

    const auto endpoint = [&server, impl, cap](const char* path, const TRODispatcher& dispatcher) {
        // Routes are patterns: the dots of the file names must match only themselves.
        const std::string pattern = QString::fromLatin1(path).replace(u'.', QLatin1String("\\.")).toStdString();
        server.Post(pattern, [&dispatcher, impl, cap](const httplib::Request& req, httplib::Response& res,
                                                      const httplib::ContentReader& reader) {
            if (req.is_multipart_form_data()) {
                Refuse(res, 415);
                return;
            }
            TRequestBody body(impl->Budget, cap);
            if (req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
                const std::string text = req.get_header_value("Content-Length");
                char* end = nullptr;
                errno = 0;
                const unsigned long long length = std::strtoull(text.c_str(), &end, 10);
                const bool number = !text.empty() && *end == 0 && errno == 0 && text.front() != '-';
                // Only the bytes that arrive are kept: a Content-Encoding
                // changes how many there are once unpacked.
                if (!number || !body.Expect(qint64(std::min<unsigned long long>(length, quint64(cap) + 1)))) {
                    Refuse(res, number ? body.Status() : 400);
                    return;
                }
            }
            const bool read = reader([&body](const char* data, size_t size) { return body.Append(data, size); });
            if (!read) {
                Refuse(res, body.Status() != 0 ? body.Status() : 400);
                return;
            }
            // The body stays where it is; the dispatcher only reads it.
            Answer(req, res, dispatcher.Dispatch(body.Bytes()));
        });
    };
    endpoint(LoginEndpointPath, login);
    endpoint(UpdateEndpointPath, update);

    const QString folder = settings.UpdateFolder;
    server.Get(R"(/files/([^/]+))", [folder](const httplib::Request& req, httplib::Response& res) {
        const QString name = QString::fromStdString(req.matches[1]);
        QString path;
        try {
            path = folder.isEmpty() ? QString() : FindUpdateFile(folder, name);
        } catch (const Exception&) {
        }
        auto file = std::make_shared<QFile>(path);
        if (path.isEmpty() || !file->open(QIODevice::ReadOnly)) {
            res.status = 404;
            return;
        }
        res.set_content_provider(size_t(file->size()), "application/octet-stream",
                                 [file](size_t offset, size_t length, httplib::DataSink& sink) {
                                     QByteArray piece(qsizetype(qMin<size_t>(length, 1 << 20)), Qt::Uninitialized);
                                     if (!file->seek(qint64(offset)))
                                         return false;
                                     const qint64 n = file->read(piece.data(), piece.size());
                                     return n > 0 && sink.write(piece.constData(), size_t(n));
                                 });
    });

    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        LogFailure(QStringLiteral("HTTP %1 for %2 %3 from %4")
                       .arg(res.status)
                       .arg(QString::fromStdString(req.method), QString::fromStdString(req.path),
                            QString::fromStdString(req.remote_addr)));
    });
}

THttpServer::~THttpServer()
{
    Stop();
}

int THttpServer::Bind(QString* error)
{
    const std::string host = FImpl->Settings.Host.toStdString();
    errno = 0;
    const int port = FImpl->Settings.Port == 0                                ? FImpl->Server.bind_to_any_port(host)
                     : FImpl->Server.bind_to_port(host, FImpl->Settings.Port) ? FImpl->Settings.Port
                                                                              : -1;
    if (port < 0 && error)
        *error = errno == EADDRINUSE ? QStringLiteral("address in use")
                 : errno != 0        ? QString::fromLocal8Bit(std::strerror(errno))
                                     : QStringLiteral("no such address");
    // httplib listens with a queue of 5, which drops connections under a burst of clients.
    if (port > 0 && FImpl->ListenSocket != INVALID_SOCKET && !WidenListenQueue(FImpl->ListenSocket))
        LogFailure(QStringLiteral("The listen queue stays at its default length"));
    return port;
}

bool THttpServer::Run()
{
    return FImpl->Server.listen_after_bind();
}

void THttpServer::Stop()
{
    if (FImpl->Server.is_running())
        FImpl->Server.stop();
}
