#include "platform/rpc/curl/CurlEasy.h"

#include "platform/rpc/ROException.h"

#include <mutex>

namespace {

size_t WriteAnswer(char* data, size_t size, size_t count, void* user)
{
    auto* answer = static_cast<TCurlAnswer*>(user);
    const size_t bytes = size * count;
    if (answer->Body.size() + qint64(bytes) > answer->Limit) {
        answer->TooLarge = true;
        return 0; // makes curl stop with a write error
    }
    answer->Body.append(data, qsizetype(bytes));
    return bytes;
}

} // namespace

void CurlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TCurlHandle NewCurlHandle(const QString& url)
{
    CurlGlobalInit();
    TCurlHandle handle(curl_easy_init());
    if (!handle)
        throw EROTransportError(EROTransportError::TKind::Other, url, QStringLiteral("cannot create an HTTP session"));
    return handle;
}

void TCurlAnswer::Reset(qint64 limit)
{
    Body.resize(0); // keeps the capacity
    Limit = limit;
    TooLarge = false;
    Error[0] = 0;
}

TCurlList NewPostHeaders()
{
    TCurlList headers(curl_slist_append(nullptr, "Content-Type: application/octet-stream"));
    // An empty Expect keeps curl from waiting for "100 Continue" before large bodies.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    return headers;
}

void SetPostOptions(CURL* h, const TROHttpSettings& s, const curl_slist* headers, bool acceptCompressed,
                    TCurlAnswer& answer)
{
    // curl copies the texts it is given; the error buffer and the headers it keeps by address.
    curl_easy_setopt(h, CURLOPT_URL, s.TargetURL.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_USERAGENT, s.UserAgent.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteAnswer);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, answer.Error.data());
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
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, s.TrustInvalidCA ? 0L : 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, s.TrustInvalidCA ? 0L : 2L);
}

void CheckExchange(CURL* h, CURLcode rc, const TCurlAnswer& answer, const TROHttpSettings& s)
{
    using K = EROTransportError::TKind;
    if (rc != CURLE_OK) {
        if (answer.TooLarge)
            throw EROTransportError(K::TooLarge, s.TargetURL,
                                    QStringLiteral("the answer exceeds %1 bytes").arg(answer.Limit));
        const K kind = rc == CURLE_OPERATION_TIMEDOUT                                    ? K::Timeout
                       : rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ? K::Connect
                                                                                         : K::Other;
        const QString cause =
            answer.Error[0] ? QString::fromUtf8(answer.Error.data()) : QString::fromUtf8(curl_easy_strerror(rc));
        throw EROTransportError(kind, s.TargetURL, cause);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        throw EROTransportError(K::HttpStatus, s.TargetURL, QStringLiteral("HTTP status %1").arg(status), int(status));
}
