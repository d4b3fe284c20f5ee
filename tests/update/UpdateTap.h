#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

// One request to the update service as the tap saw it.
struct TUpdateCall
{
    QString Method;
    QString FileName;
    QString Version;      // UpdateCheck
    qint32 StartPos = -1; // UpdateChunk
    qint32 Count = -1;    // UpdateChunk
};

// A loopback HTTP server on its own thread that stands where the update
// service is. It records every request and answers through a handler: passed
// on to a real velmora-server, or scripted for what no real server sends. A
// handler that answers an empty message makes an HTTP 500.
//
//     TUpdateTap tap(TUpdateTap::PassTo(server.BaseUrl()));
//     TAutoUpdateProgress updater(tap.BaseUrl());
class TUpdateTap
{
public:
    using THandler = std::function<QByteArray(const TUpdateCall& call, const QByteArray& request)>;

    explicit TUpdateTap(THandler handler);
    ~TUpdateTap();
    TUpdateTap(const TUpdateTap&) = delete;
    TUpdateTap& operator=(const TUpdateTap&) = delete;

    QString BaseUrl() const; // the base address: the client appends the endpoint path
    QList<TUpdateCall> Calls() const;
    // "Method FileName" per call, e.g. "UpdateChunk HiSecure.dll".
    QStringList Methods() const;
    void ClearCalls();

    // Forwards every request to the update endpoint of a server.
    static THandler PassTo(const QString& baseUrl);

    // A scripted service: UpdateCheck answers Check, UpdateSize answers Size,
    // UpdateChunk answers Chunk(StartPos) as (block, next StartPos).
    struct TScript
    {
        bool Check = true;
        qint32 Size = 0;
        std::function<std::pair<QByteArray, qint32>(qint32 startPos)> Chunk;
    };
    static THandler Scripted(TScript script);

private:
    THandler FHandler;
    std::unique_ptr<httplib::Server> FServer;
    std::thread FThread;
    int FPort = 0;
    mutable QMutex FLock;
    QList<TUpdateCall> FCalls;
};
