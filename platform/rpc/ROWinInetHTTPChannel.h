#pragma once

#include "platform/rpc/ROTransportChannel.h"

#include <memory>

// How the channel reaches the server: through the proxy the environment names
// (http_proxy, https_proxy, no_proxy), or directly, never through a proxy.
enum class TROAccessType
{
    Environment,
    Direct
};

// What every channel sends as its user agent, and its time-outs unless set.
inline constexpr char DefaultChannelUserAgent[] = "RemObjects SDK";
inline constexpr int DefaultChannelSendTimeoutMs = 600000;    // connecting and sending the request
inline constexpr int DefaultChannelReceiveTimeoutMs = 600000; // waiting for and reading the answer

// Time-outs and the rest of one HTTP exchange, as the channel hands them to its backend.
struct TROHttpSettings
{
    QString TargetURL;
    QString UserAgent = QString::fromLatin1(DefaultChannelUserAgent);
    int SendTimeout = DefaultChannelSendTimeoutMs;
    int ReceiveTimeout = DefaultChannelReceiveTimeoutMs;
    TROAccessType AccessType = TROAccessType::Environment;
    bool TrustInvalidCA = false; // false: on https the certificate and host name are checked
};

// The system's HTTP library behind the channel: libcurl here, WinINet on Windows.
class TROHttpBackend
{
public:
    virtual ~TROHttpBackend() = default;
    virtual QByteArray Post(const TROHttpSettings& settings, const QByteArray& body, bool acceptCompressed,
                            qint64 maxAnswerSize) = 0;
};
std::unique_ptr<TROHttpBackend> CreateHttpBackend();

// The HTTP channel: one POST per call to TargetURL, the message as the body.
// Keeps its connection open between calls; one call at a time.
class TROWinInetHTTPChannel : public TROTransportChannel
{
public:
    TROWinInetHTTPChannel();
    ~TROWinInetHTTPChannel() override;

    QString TargetURL() const override { return FSettings.TargetURL; }
    void SetTargetURL(const QString& url) { FSettings.TargetURL = url; }
    const QString& UserAgent() const { return FSettings.UserAgent; }
    void SetUserAgent(const QString& agent) { FSettings.UserAgent = agent; }
    int SendTimeout() const { return FSettings.SendTimeout; }
    void SetSendTimeout(int ms) { FSettings.SendTimeout = ms; }
    int ReceiveTimeout() const { return FSettings.ReceiveTimeout; }
    void SetReceiveTimeout(int ms) { FSettings.ReceiveTimeout = ms; }
    TROAccessType AccessType() const { return FSettings.AccessType; }
    void SetAccessType(TROAccessType type) { FSettings.AccessType = type; }
    bool TrustInvalidCA() const { return FSettings.TrustInvalidCA; }
    void SetTrustInvalidCA(bool trust) { FSettings.TrustInvalidCA = trust; }
    // Everything above at once, for exchanges that bypass Dispatch (ROHttpPipeline.h).
    const TROHttpSettings& Settings() const { return FSettings; }

    QByteArray Dispatch(const QByteArray& request, bool acceptCompressed, qint64 maxAnswerSize) override;

    // Closes the kept-alive connection: the next call opens a fresh one.
    void DropConnection();

private:
    TROHttpSettings FSettings;
    std::unique_ptr<TROHttpBackend> FBackend;
};
