#pragma once

// What the channel's libcurl backends share: handle ownership, the options of
// one POST and the translation of its outcome into our errors.

#include "platform/rpc/ROWinInetHTTPChannel.h"

#include <array>
#include <curl/curl.h>
#include <memory>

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

// Once per process, before the first handle.
void CurlGlobalInit();
// A new easy handle; raises EROTransportError when none can be made.
TCurlHandle NewCurlHandle(const QString& url);

// One answer as it arrives, bounded; the buffer keeps its capacity from one
// exchange to the next.
struct TCurlAnswer
{
    QByteArray Body;
    qint64 Limit = 0;
    bool TooLarge = false;
    std::array<char, CURL_ERROR_SIZE> Error{};

    void Reset(qint64 limit);
};

// The request headers of every POST.
TCurlList NewPostHeaders();
// Every option of a POST to the settings' target but the body; the answer goes
// into `answer`, which must outlive the exchange, as must `headers`.
void SetPostOptions(CURL* h, const TROHttpSettings& s, const curl_slist* headers, bool acceptCompressed,
                    TCurlAnswer& answer);
// Raises EROTransportError for an exchange that failed or answered with a
// status other than 200.
void CheckExchange(CURL* h, CURLcode rc, const TCurlAnswer& answer, const TROHttpSettings& s);
