#pragma once

#include <QString>
#include <memory>

class TRODispatcher;

// What the server takes when told nothing else.
inline constexpr char DefaultServerHost[] = "127.0.0.1";
inline constexpr int DefaultServerPort = 8211;
inline constexpr int DefaultServerThreads = 32;
inline constexpr int DefaultMaxWorkers = 1024;
inline constexpr int DefaultWaitingConnections = 1024;
inline constexpr int DefaultConnectionsPerAddress = 256;
inline constexpr int DefaultRequestDeadlineSeconds = 30;
inline constexpr int DefaultWorkerIdleSeconds = 60;
inline constexpr qint64 DefaultBodyBudget = 256 * 1024 * 1024;

struct THttpServerSettings
{
    QString Host = QString::fromLatin1(DefaultServerHost);
    int Port = DefaultServerPort; // 0: any free port
    int Threads = DefaultServerThreads;
    QString UpdateFolder;      // also offered by plain GET under /files/
    qint64 MaxMessageSize = 0; // a request body's cap, after any decoding
    int MaxWorkers = DefaultMaxWorkers;
    int WaitingConnections = DefaultWaitingConnections; // beyond the workers; more get 503
    int ConnectionsPerAddress = DefaultConnectionsPerAddress;
    int RequestDeadlineSeconds = DefaultRequestDeadlineSeconds; // header and body
    int WorkerIdleSeconds = DefaultWorkerIdleSeconds;           // then workers beyond Threads end
    qint64 BodyBudget = DefaultBodyBudget;                      // all request bodies in flight together
};

// The HTTP front: POST at the login and update endpoints goes to their
// dispatchers; GET /files/<name> returns a file of the update folder as it
// stands. A worker pool, kept-alive connections, gzip answers when accepted.
// A request body is refused (413) beyond the message cap in every form it
// comes in (length, chunks, gzip or deflate after unpacking), and with 503
// when the bodies in flight would pass the shared budget.
class THttpServer
{
public:
    THttpServer(const THttpServerSettings& settings, const TRODispatcher& login, const TRODispatcher& update);
    ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    // The port bound, or -1 with the reason in error.
    int Bind(QString* error = nullptr);
    // Serves until Stop; false when it could not.
    bool Run();
    void Stop();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Whether an Accept-Encoding value admits gzip (a "q=0" refuses it).
bool AcceptsGzip(const QString& acceptEncoding);
QByteArray GzipCompress(const QByteArray& data);
