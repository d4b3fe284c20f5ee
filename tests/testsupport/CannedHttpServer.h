#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>
#include <memory>

class QTcpServer;

// Starts a loopback QTcpServer on thread (which it lives on and is deleted
// with when the thread finishes), lets serve connect its handlers, and
// answers the port once it listens.
int ListenOnOwnThread(QThread& thread, const std::function<void(QTcpServer*)>& serve);

// A loopback HTTP server on its own thread that answers every request with one
// fixed answer, for what the real server never sends: an HTTP error, a
// malformed message, an answer crafted field by field. It keeps the requests
// it received (head and body), so a test can look at what a client sent.
// Requests are taken one at a time; each connection is closed after its answer.
class TCannedHttpServer
{
public:
    TCannedHttpServer();
    ~TCannedHttpServer();
    TCannedHttpServer(const TCannedHttpServer&) = delete;
    TCannedHttpServer& operator=(const TCannedHttpServer&) = delete;

    // The status line's code and the body of every answer from now on, with
    // header lines of its own ("Name: value\r\n" each) when given.
    void SetAnswer(int status, const QByteArray& body, const QByteArray& headers = {});
    // From now on the body goes one byte every `ms` milliseconds (0: at once),
    // as a server that keeps an answer going for ever would send it.
    void SetTrickle(int ms);
    int Port() const { return FPort; }
    QString Url(const QString& path = QStringLiteral("/")) const;

    struct TRequest
    {
        QByteArray Head; // request line and headers
        QByteArray Body;
    };
    QList<TRequest> Requests() const;

private:
    struct TState;
    std::shared_ptr<TState> FState;
    QThread FThread;
    int FPort = 0;
};
