// The channel's backend on libcurl's easy interface: synchronous, no event
// loop, one handle per channel so the connection is kept between calls.
#include "platform/rpc/ROException.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"

#include <array>
#include <curl/curl.h>
#include <mutex>

namespace {

struct TCurlEasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct TCurlListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TCurlHandle = std::unique_ptr<CURL, TCurlEasyDeleter>;
using TCurlList = std::unique_ptr<curl_slist, TCurlListDeleter>;

struct TAnswer
{
    QByteArray Body;
    qint64 Limit = 0;
    bool TooLarge = false;
};

size_t WriteAnswer(char* data, size_t size, size_t count, void* user)
{
    auto* answer = static_cast<TAnswer*>(user);
    const size_t bytes = size * count;
    if (answer->Body.size() + qint64(bytes) > answer->Limit) {
        answer->TooLarge = true;
        return 0; // makes curl stop with a write error
    }
    answer->Body.append(data, qsizetype(bytes));
    return bytes;
}

class TCurlBackend : public TROHttpBackend
{
public:
    TCurlBackend()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    QByteArray Post(const TROHttpSettings& s, const QByteArray& body, bool acceptCompressed,
                    qint64 maxAnswerSize) override
    {
        if (!FHandle)
            FHandle.reset(curl_easy_init());
        if (!FHandle)
            throw EROTransportError(EROTransportError::TKind::Other, s.TargetURL,
                                    QStringLiteral("cannot create an HTTP session"));
        CURL* h = FHandle.get();
        curl_easy_reset(h); // keeps the open connection, forgets the last call's options

        const QByteArray url = s.TargetURL.toUtf8();
        const QByteArray agent = s.UserAgent.toUtf8();
        // libcurl keeps the buffer's address until the handle is reset or freed.
        char* error = FError.data();
        error[0] = 0;
        TAnswer answer;
        answer.Limit = maxAnswerSize;
        TCurlList headers(curl_slist_append(nullptr, "Content-Type: application/octet-stream"));
        // An empty Expect keeps curl from waiting for "100 Continue" before large bodies.
        headers.reset(curl_slist_append(headers.release(), "Expect:"));

        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteAnswer);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        if (acceptCompressed)
            curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ""); // every encoding curl can decode
        // WinINet times connecting and sending apart from receiving; curl has a
        // connect time-out and one for the whole exchange, so the send time-out
        // bounds connecting and both together bound the exchange.
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(s.SendTimeout));
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(s.SendTimeout) + long(s.ReceiveTimeout));
        if (s.AccessType == TROAccessType::Direct) {
            curl_easy_setopt(h, CURLOPT_PROXY, "");
            curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
        }
        const long verify = s.TrustInvalidCA ? 0L : 1L;
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, verify);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, s.TrustInvalidCA ? 0L : 2L);

        const CURLcode rc = curl_easy_perform(h);
        if (rc != CURLE_OK) {
            using K = EROTransportError::TKind;
            if (answer.TooLarge)
                throw EROTransportError(K::TooLarge, s.TargetURL,
                                        QStringLiteral("the answer exceeds %1 bytes").arg(maxAnswerSize));
            const K kind = rc == CURLE_OPERATION_TIMEDOUT                                    ? K::Timeout
                           : rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ? K::Connect
                                                                                             : K::Other;
            const QString cause = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(rc));
            throw EROTransportError(kind, s.TargetURL, cause);
        }
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200)
            throw EROTransportError(EROTransportError::TKind::HttpStatus, s.TargetURL,
                                    QStringLiteral("HTTP status %1").arg(status), int(status));
        return std::move(answer.Body);
    }

private:
    // Declared before the handle, so it outlives it.
    std::array<char, CURL_ERROR_SIZE> FError{};
    TCurlHandle FHandle;
};

} // namespace

std::unique_ptr<TROHttpBackend> CreateHttpBackend()
{
    return std::make_unique<TCurlBackend>();
}
