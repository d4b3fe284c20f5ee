#include "server/LimitedServer.h"

#include "server/WorkerPool.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

thread_local bool tCloseAfterAnswer = false;

// Waits for the socket to be readable (or writable) for at most timeout; true when it is.
bool WaitFor(int sock, short events, std::chrono::milliseconds timeout)
{
    pollfd p{sock, events, 0};
    int rc;
    do
        rc = ::poll(&p, 1, int(std::max<std::chrono::milliseconds::rep>(0, timeout.count())));
    while (rc < 0 && errno == EINTR);
    return rc > 0;
}

void Address(int sock, bool peer, std::string& ip, int& port)
{
    sockaddr_storage addr{};
    socklen_t length = sizeof(addr);
    const int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &length)
                        : ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &length);
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    if (rc != 0 || ::getnameinfo(reinterpret_cast<sockaddr*>(&addr), length, host.data(), host.size(), service.data(),
                                 service.size(), NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        ip.clear();
        port = 0;
        return;
    }
    ip = host.data();
    port = std::atoi(service.data());
}

// A connection as httplib reads and writes it. Reads are buffered (httplib
// reads a header a byte at a time) and end at the request's deadline.
class TDeadlineStream : public httplib::Stream
{
public:
    TDeadlineStream(int sock, std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout)
        : FSock(sock), FReadTimeout(readTimeout), FWriteTimeout(writeTimeout)
    {}

    // A new request: its deadline, and no read cut short yet.
    void StartRequest(TClock::time_point deadline)
    {
        FDeadline = deadline;
        FCut = false;
    }
    void SetDeadline(TClock::time_point deadline) { FDeadline = deadline; }
    bool Buffered() const { return FOffset < FSize; }
    // A read of this request ended in a time-out, the deadline, an error or the
    // client's close: whatever comes next on the connection is no request.
    bool Cut() const { return FCut; }

    bool is_readable() const override
    {
        if (Buffered() || WaitFor(FSock, POLLIN, ReadWait()))
            return true;
        FCut = true;
        return false;
    }
    bool is_writable() const override { return WaitFor(FSock, POLLOUT, FWriteTimeout); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (!Buffered()) {
            if (!WaitFor(FSock, POLLIN, ReadWait())) {
                FCut = true;
                return -1;
            }
            if (size >= FBuffer.size())
                return Receive(ptr, size);
            const ssize_t n = Receive(FBuffer.data(), FBuffer.size());
            if (n <= 0)
                return n;
            FOffset = 0;
            FSize = size_t(n);
        }
        const size_t n = std::min(size, FSize - FOffset);
        std::copy_n(FBuffer.data() + FOffset, n, ptr);
        FOffset += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t n;
        do
            n = ::send(FSock, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(FSock, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(FSock, false, ip, port); }
    socket_t socket() const override { return FSock; }

private:
    // The read time-out, shortened to what is left before the deadline.
    std::chrono::milliseconds ReadWait() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(FDeadline - TClock::now());
        return std::max(std::chrono::milliseconds(0), std::min(FReadTimeout, left));
    }
    ssize_t Receive(char* ptr, size_t size) const
    {
        ssize_t n = -1;
        if (TClock::now() < FDeadline)
            do
                n = ::recv(FSock, ptr, size, 0);
            while (n < 0 && errno == EINTR);
        if (n <= 0)
            FCut = true;
        return n;
    }

    const int FSock;
    const std::chrono::milliseconds FReadTimeout;
    const std::chrono::milliseconds FWriteTimeout;
    TClock::time_point FDeadline = TClock::time_point::max();
    std::array<char, 16 * 1024> FBuffer{};
    size_t FOffset = 0;
    size_t FSize = 0;
    mutable bool FCut = false;
};

// Turns a connection away without reading its request.
void Refuse(int sock)
{
    static const char answer[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n"
                                 "Retry-After: 1\r\n\r\n";
    [[maybe_unused]] const ssize_t sent = ::send(sock, answer, sizeof(answer) - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// After an answer that left a body unread: the client is told no more comes,
// and what it still sends is read away for a moment, so that the close does
// not reset the connection before the client has read the answer.
void Linger(int sock)
{
    ::shutdown(sock, SHUT_WR);
    std::array<char, 16 * 1024> sink{};
    const auto end = TClock::now() + std::chrono::seconds(1);
    while (TClock::now() < end && WaitFor(sock, POLLIN,
                                          std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now()) +
                                              std::chrono::milliseconds(1)))
        if (::recv(sock, sink.data(), sink.size(), 0) <= 0)
            break;
}

// The connections of one address, counted while this lives.
class TAddressCount
{
public:
    TAddressCount(std::mutex& lock, std::map<std::string, size_t>& counts, std::string address, size_t cap)
        : FLock(lock), FCounts(counts), FAddress(std::move(address))
    {
        std::lock_guard guard(FLock);
        size_t& count = FCounts[FAddress];
        FTaken = count < cap;
        if (FTaken)
            ++count;
        else if (count == 0)
            FCounts.erase(FAddress);
    }
    ~TAddressCount()
    {
        if (!FTaken)
            return;
        std::lock_guard guard(FLock);
        if (--FCounts[FAddress] == 0)
            FCounts.erase(FAddress);
    }
    TAddressCount(const TAddressCount&) = delete;
    TAddressCount& operator=(const TAddressCount&) = delete;
    bool Taken() const { return FTaken; }

private:
    std::mutex& FLock;
    std::map<std::string, size_t>& FCounts;
    const std::string FAddress;
    bool FTaken = false;
};

} // namespace

void TLimitedServer::CloseAfterAnswer()
{
    tCloseAfterAnswer = true;
}

bool TLimitedServer::process_and_close_socket(socket_t sock)
{
    if (RefusingConnection())
        Refuse(sock);
    else
        Serve(sock);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

void TLimitedServer::Serve(socket_t sock)
{
    std::string address;
    int port = 0;
    Address(sock, true, address, port);
    TAddressCount count(FLock, FPerAddress, address, FLimits.PerAddress);
    if (!count.Taken()) {
        Refuse(sock);
        return;
    }
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    const auto readTimeout =
        std::chrono::duration_cast<milliseconds>(seconds(read_timeout_sec_) + microseconds(read_timeout_usec_));
    const auto writeTimeout =
        std::chrono::duration_cast<milliseconds>(seconds(write_timeout_sec_) + microseconds(write_timeout_usec_));
    TDeadlineStream stream(sock, readTimeout, writeTimeout);
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        // The next request, waited for in short steps so that a stop is seen.
        const auto idleEnd = TClock::now() + FLimits.KeepAlive;
        bool readable = stream.Buffered();
        while (!readable && svr_sock_ != INVALID_SOCKET && TClock::now() < idleEnd)
            readable =
                WaitFor(sock, POLLIN,
                        std::min(milliseconds(100), std::chrono::duration_cast<milliseconds>(idleEnd - TClock::now())));
        if (!readable)
            return;
        stream.StartRequest(TClock::now() + FLimits.RequestDeadline);
        tCloseAfterAnswer = false;
        bool closed = false;
        const bool served = process_request(stream, left == 1, closed, nullptr);
        stream.SetDeadline(TClock::time_point::max());
        if (tCloseAfterAnswer) {
            tCloseAfterAnswer = false;
            Linger(sock);
            return;
        }
        // A request cut off (a slow client at its deadline) ends its connection
        // after the answer: its next bytes would only start the wait anew.
        if (!served || closed || stream.Cut())
            return;
    }
}
