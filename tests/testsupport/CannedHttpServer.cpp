/*
 * Runs a small HTTP server on its own thread. It answers each complete request on a connection
 * with one canned answer and records what it received. Every connection keeps a buffer, and
 * TakeRequest reports when that buffer holds a full head and the body its Content-Length
 * announces. The answer is built under the state lock from the Status, Headers and Body set at
 * that moment, so SetAnswer and SetTrickle only affect requests that complete afterwards. The
 * answer says Connection: close and ends the connection, either at once or after trickling the
 * body one byte per tick.
 */
#include "tests/testsupport/CannedHttpServer.h"

#include <QEventLoop>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

struct TCannedHttpServer::TState
{
    mutable QMutex Lock;
    int Status = 200;
    QByteArray Body;
    QByteArray Headers;
    int TrickleMs = 0;
    QList<TRequest> Requests;
};

namespace {

// Parses one request from what a connection has sent so far; true when complete.
bool TakeRequest(QByteArray& buffer, TCannedHttpServer::TRequest& request)
{
    // Without the blank line the head is still incomplete. Returning false makes the caller keep
    // the buffer and wait for the next read.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QByteArray head = buffer.left(end);
    qsizetype length = 0;
    // If there are several Content-Length lines, the last one wins; with none, the body is empty.
    // For example, a blank line at offset 40 and a length of 10 means the request is complete once
    // the buffer holds 54 bytes.
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    if (buffer.size() < end + 4 + length)
        return false;
    request.Head = head;
    request.Body = buffer.mid(end + 4, length);
    return true;
}

} // namespace

// serve is called before the thread starts, so its connections exist before any client arrives.
// The listen itself happens on the thread. The caller blocks on the semaphore until port has been
// written, and it gets 0 if listening failed.
int ListenOnOwnThread(QThread& thread, const std::function<void(QTcpServer*)>& serve)
{
    QSemaphore ready;
    int port = 0;
    auto* server = new QTcpServer; // lives on the thread, deleted when it finishes
    server->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, server, &QObject::deleteLater);
    QObject::connect(&thread, &QThread::started, server, [server, &ready, &port] {
        server->listen(QHostAddress::LocalHost, 0);
        port = server->serverPort();
        ready.release();
    });
    serve(server);
    thread.start();
    ready.acquire();
    return port;
}

TCannedHttpServer::TCannedHttpServer() : FState(std::make_shared<TState>())
{
    const std::shared_ptr<TState> state = FState;
    FPort = ListenOnOwnThread(FThread, [state](QTcpServer* server) {
        QObject::connect(server, &QTcpServer::newConnection, server, [server, state] {
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, state] {
                    *buffer += socket->readAll();
                    TRequest request;
                    // The buffer is shared_ptr-owned and captured by this lambda, so it survives
                    // between readyRead calls until the request is complete.
                    if (!TakeRequest(*buffer, request))
                        return;
                    QMutexLocker lock(&state->Lock);
                    state->Requests.append(request);
                    const QByteArray head =
                        "HTTP/1.1 " + QByteArray::number(state->Status) +
                        " Canned\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n" + state->Headers +
                        "Content-Length: " + QByteArray::number(state->Body.size()) + "\r\n\r\n";
                    // In trickle mode the head is sent at once and the body is copied into rest. A
                    // later SetAnswer then cannot change an answer already being sent. For
                    // example, a 64-byte body at 50 ms takes 64 ticks to write, and the 65th tick
                    // finds rest empty and disconnects, about 3.25 s in all.
                    if (state->TrickleMs <= 0) {
                        socket->write(head + state->Body);
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write(head);
                    // The timer is parented to the socket, so it is deleted with the socket.
                    auto* timer = new QTimer(socket);
                    auto rest = std::make_shared<QByteArray>(state->Body);
                    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, rest] {
                        if (rest->isEmpty()) {
                            timer->stop();
                            socket->disconnectFromHost();
                            return;
                        }
                        socket->write(rest->left(1));
                        rest->remove(0, 1);
                    });
                    timer->start(state->TrickleMs);
                });
            }
        });
    });
}

TCannedHttpServer::~TCannedHttpServer()
{
    FThread.quit();
    FThread.wait();
}

void TCannedHttpServer::SetAnswer(int status, const QByteArray& body, const QByteArray& headers)
{
    QMutexLocker lock(&FState->Lock);
    FState->Status = status;
    FState->Body = body;
    FState->Headers = headers;
}

void TCannedHttpServer::SetTrickle(int ms)
{
    QMutexLocker lock(&FState->Lock);
    FState->TrickleMs = ms;
}

QString TCannedHttpServer::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(path);
}

QList<TCannedHttpServer::TRequest> TCannedHttpServer::Requests() const
{
    QMutexLocker lock(&FState->Lock);
    // Returns a copy taken under the lock, so the caller can read it while the server thread keeps
    // appending.
    return FState->Requests;
}
