#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <functional>
#include <memory>

// The instance guard's activation channel, the same on every system: a local
// socket (a named pipe on Windows) on which a second copy sends one request
// line and the first copy answers one line. Not for use outside platform/os.
inline const QByteArray kActivationRequest = QByteArrayLiteral("activate\n");
inline const QByteArray kActivationAnswer = QByteArrayLiteral("ok\n");

// Listens on socketName for this user only; onRequest runs on the context
// object's thread for each well-formed request, before the answer goes out.
// Null (with the reason logged) when the channel cannot be made.
std::unique_ptr<QLocalServer> ListenForActivation(const QString& socketName, QObject* context,
                                                  std::function<void()> onRequest);
