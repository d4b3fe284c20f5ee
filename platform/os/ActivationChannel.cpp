/*
 * Opens a per-user local socket on which a later copy of the program asks this one to come
 * forward. Each connection may send one line: a line equal to kActivationRequest runs onRequest
 * and gets kActivationAnswer back, and any other line gets no answer. Every connection is closed
 * after its first line and deleted once it disconnects.
 */
#include "platform/os/ActivationChannel.h"

#include "platform/os/OsLog.h"

#include <QLocalSocket>

std::unique_ptr<QLocalServer> ListenForActivation(const QString& socketName, QObject* context,
                                                  std::function<void()> onRequest)
{
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketName); // left by a copy that was killed; the caller holds the lock now
    if (!server->listen(socketName)) {
        qCDebug(lcOs) << "instance guard: no activation channel:" << server->errorString();
        return nullptr;
    }
    // The handlers run on context's thread and are dropped when either the server or context is
    // destroyed, so the raw server pointer in the capture never outlives the server.
    QObject::connect(server.get(), &QLocalServer::newConnection, context, [s = server.get(), context, onRequest] {
        while (QLocalSocket* socket = s->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, context, [socket, onRequest] {
                if (!socket->canReadLine()) {
                    // Without a newline, more than 64 buffered bytes can no longer be a request
                    // line, so the peer is cut off instead of being buffered further.
                    if (socket->bytesAvailable() > 64)
                        socket->abort();
                    return;
                }
                if (socket->readLine(64) == kActivationRequest) {
                    qCDebug(lcOs) << "instance guard: activation requested";
                    onRequest();
                    socket->write(kActivationAnswer);
                    socket->flush();
                }
                // Closing after any line, matched or not, limits each peer to one request; the
                // disconnected signal then frees the socket.
                socket->disconnectFromServer();
            });
        }
    });
    return server;
}
