#include "server/HttpServer.h"

#include "contracts/ServerAddress.h"
#include "platform/os/Socket.h"
#include "platform/rpc/RODispatcher.h"
#include "platform/rtl/Exceptions.h"
#include "server/ServerLog.h"
#include "server/Services.h"
#include "server/WorkerPool.h"

#include <QFile>
#include <httplib.h>

namespace {

// Small answers are not worth the work of compressing.
constexpr qsizetype MinCompressSize = 1024;
// Large answers are mostly file pieces, often compressed already: a sample
// from their middle tells whether the whole is worth the work (on such data
// gzip costs more time than the transfer it saves). The sample is kept small:
// it is taken for every piece.
constexpr qsizetype SampleSize = 4 * 1024;
// Connections served at once; beyond that they wait for a worker.
constexpr size_t MaxWorkers = 1024;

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
    THttpServerSettings Settings;
    httplib::Server Server;
    socket_t ListenSocket = INVALID_SOCKET;
};

THttpServer::THttpServer(const THttpServerSettings& settings, const TRODispatcher& login, const TRODispatcher& update)
    : FImpl(std::make_unique<TImpl>())
{
    FImpl->Settings = settings;
    httplib::Server& server = FImpl->Server;
    const int threads = qMax(1, settings.Threads);
    // httplib takes the pool and frees it when it stops.
    server.new_task_queue = [threads] { return new TWorkerPool(size_t(threads), MaxWorkers); };
    // Without it a small answer waits for the client's delayed acknowledgement
    // (headers and body go out in separate writes): about 40 ms a call.
    server.set_tcp_nodelay(true);
    // Every connection has a worker of its own: a busy client keeps it for
    // many calls, an idle one gives it up after a few seconds.
    server.set_keep_alive_max_count(10000);
    server.set_keep_alive_timeout(5);
    TImpl* impl = FImpl.get();
    server.set_socket_options([impl](socket_t socket) {
        httplib::default_socket_options(socket);
        impl->ListenSocket = socket;
    });
    server.set_payload_max_length(
        size_t(settings.MaxMessageSize > 0 ? settings.MaxMessageSize : login.MaxMessageSize()));

    const auto endpoint = [&server](const char* path, const TRODispatcher& dispatcher) {
        // Routes are patterns: the dots of the file names must match only themselves.
        const std::string pattern = QString::fromLatin1(path).replace(u'.', QLatin1String("\\.")).toStdString();
        server.Post(pattern, [&dispatcher](const httplib::Request& req, httplib::Response& res) {
            // The body stays where httplib put it; the dispatcher only reads it.
            const QByteArray body = QByteArray::fromRawData(req.body.data(), qsizetype(req.body.size()));
            Answer(req, res, dispatcher.Dispatch(body));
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

int THttpServer::Bind()
{
    const std::string host = FImpl->Settings.Host.toStdString();
    const int port = FImpl->Settings.Port == 0                                ? FImpl->Server.bind_to_any_port(host)
                     : FImpl->Server.bind_to_port(host, FImpl->Settings.Port) ? FImpl->Settings.Port
                                                                              : -1;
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
