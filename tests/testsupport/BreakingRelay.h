#pragma once

#include <QByteArray>
#include <QThread>
#include <memory>

// A loopback TCP relay on its own thread in front of a server's port, which
// passes every connection on as it is, kept-alive ones included, until told
// to break one exchange: the next request that holds a marker is not passed
// on; its connection gets the head of an answer whose body never comes and is
// closed. (A connection closed before any answer byte, as when the server
// drops an idle connection just as a request arrives, libcurl sends again by
// itself; this one no HTTP library may.) Only that request breaks; the relay
// passes everything on again after it.
class TBreakingRelay
{
public:
    explicit TBreakingRelay(quint16 targetPort);
    ~TBreakingRelay();
    TBreakingRelay(const TBreakingRelay&) = delete;
    TBreakingRelay& operator=(const TBreakingRelay&) = delete;

    int Port() const { return FPort; }
    void BreakNext(const QByteArray& marker);
    // The requests broken so far.
    int Broken() const;

private:
    struct TState;
    std::shared_ptr<TState> FState;
    QThread FThread;
    int FPort = 0;
};
