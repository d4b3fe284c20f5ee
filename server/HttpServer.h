#pragma once

#include <QString>
#include <memory>

class TRODispatcher;

// What the server takes when told nothing else.
inline constexpr char DefaultServerHost[] = "127.0.0.1";
inline constexpr int DefaultServerPort = 8211;
inline constexpr int DefaultServerThreads = 32;

struct THttpServerSettings
{
    QString Host = QString::fromLatin1(DefaultServerHost);
    int Port = DefaultServerPort; // 0: any free port
    int Threads = DefaultServerThreads;
    QString UpdateFolder; // also offered by plain GET under /files/
    qint64 MaxMessageSize = 0;
};

// The HTTP front: POST at the login and update endpoints goes to their
// dispatchers; GET /files/<name> returns a file of the update folder as it
// stands. A worker pool, kept-alive connections, gzip answers when accepted.
class THttpServer
{
public:
    THttpServer(const THttpServerSettings& settings, const TRODispatcher& login, const TRODispatcher& update);
    ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    // The port bound, or -1.
    int Bind();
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
