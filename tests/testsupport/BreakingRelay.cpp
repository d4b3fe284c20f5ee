/*
 * Forwards every connection between the test's client and the target port, and can break one
 * exchange. ListenOnOwnThread runs the relay's QTcpServer on FThread. Each accepted client gets
 * its own upstream socket, and bytes are copied both ways. TState is shared through a shared_ptr
 * between this object's methods, which run on the caller's thread, and the connection lambdas,
 * which run on the relay thread. Its mutex guards both sides. BreakNext arms a marker, and the
 * first read that contains it makes TakeBreak end that exchange and bump the count that Broken
 * reports.
 */
#include "tests/testsupport/BreakingRelay.h"
#include "tests/testsupport/CannedHttpServer.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

struct TBreakingRelay::TState
{
    mutable QMutex Lock;
    QByteArray Marker;
    int Broken = 0;

    // True once for the first request holding the marker.
    bool TakeBreak(const QByteArray& bytes)
    {
        QMutexLocker lock(&Lock);
        // An empty marker means nothing is armed. Clearing it below makes the break happen only
        // once, so every later read is forwarded.
        if (Marker.isEmpty() || !bytes.contains(Marker))
            return false;
        Marker.clear();
        ++Broken;
        return true;
    }
};

TBreakingRelay::TBreakingRelay(quint16 targetPort) : FState(std::make_shared<TState>())
{
    const std::shared_ptr<TState> state = FState;
    FPort = ListenOnOwnThread(FThread, [state, targetPort](QTcpServer* server) {
        QObject::connect(server, &QTcpServer::newConnection, server, [server, state, targetPort] {
            while (QTcpSocket* client = server->nextPendingConnection()) {
                // The upstream socket is parented to the client, so the client's deleteLater on
                // disconnect also deletes the upstream socket.
                auto* upstream = new QTcpSocket(client);
                upstream->connectToHost(QHostAddress::LocalHost, targetPort);
                // This blocks the relay thread for up to 5 s. If the connection fails, the client
                // is aborted and the loop moves on to the next pending connection.
                if (!upstream->waitForConnected(5000)) {
                    client->abort();
                    client->deleteLater();
                    continue;
                }
                QObject::connect(client, &QTcpSocket::readyRead, client, [client, upstream, state] {
                    const QByteArray bytes = client->readAll();
                    if (state->TakeBreak(bytes)) {
                        // Written before the server's side goes, whose end closes this side.
                        client->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                      "Content-Length: 64\r\n\r\n");
                        client->disconnectFromHost();
                        upstream->abort();
                        return;
                    }
                    upstream->write(bytes);
                });
                QObject::connect(upstream, &QTcpSocket::readyRead, client,
                                 [client, upstream] { client->write(upstream->readAll()); });
                QObject::connect(upstream, &QTcpSocket::disconnected, client,
                                 [client] { client->disconnectFromHost(); });
                QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    });
}

TBreakingRelay::~TBreakingRelay()
{
    // The relay thread's event loop has to stop before the object goes away. Its finished signal
    // deletes the QTcpServer that ListenOnOwnThread made.
    FThread.quit();
    FThread.wait();
}

void TBreakingRelay::BreakNext(const QByteArray& marker)
{
    QMutexLocker lock(&FState->Lock);
    FState->Marker = marker;
}

int TBreakingRelay::Broken() const
{
    QMutexLocker lock(&FState->Lock);
    return FState->Broken;
}
