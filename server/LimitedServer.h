#pragma once

#include <chrono>
#include <httplib.h>
#include <map>
#include <mutex>
#include <string>

// What one client may take of the server.
struct TConnectionLimits
{
    // Connections open at once from one client address; beyond: 503.
    size_t PerAddress = 256;
    // From a request's first byte to the end of its body: a client that
    // sends slowly is cut off at this point, whatever its pace.
    std::chrono::milliseconds RequestDeadline{30000};
    // How long a kept-alive connection may wait for its next request.
    std::chrono::milliseconds KeepAlive{5000};
};

// The HTTP server with its connections served here rather than by httplib's
// own loop: each request has a deadline for its header and body, a client
// address has a cap on its connections, and a connection the worker pool
// turns away gets a 503 at once.
class TLimitedServer : public httplib::Server
{
public:
    explicit TLimitedServer(const TConnectionLimits& limits) : FLimits(limits) {}

    // Called from a handler: the connection ends after this answer (the rest
    // of a refused body is left unread).
    static void CloseAfterAnswer();

private:
    bool process_and_close_socket(socket_t sock) override;
    void Serve(socket_t sock);

    const TConnectionLimits FLimits;
    std::mutex FLock;
    std::map<std::string, size_t> FPerAddress;
};
