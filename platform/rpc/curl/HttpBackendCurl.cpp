// The channel's backend on libcurl's easy interface: synchronous, no event
// loop, one handle per channel so the connection is kept between calls.
#include "platform/rpc/curl/CurlEasy.h"

#include <utility>

namespace {

class TCurlBackend : public TROHttpBackend
{
public:
    QByteArray Post(const TROHttpSettings& s, const QByteArray& body, bool acceptCompressed,
                    qint64 maxAnswerSize) override
    {
        if (!FHandle) {
            FHandle = NewCurlHandle(s.TargetURL);
            FHeaders = NewPostHeaders();
        }
        CURL* h = FHandle.get();
        curl_easy_reset(h); // keeps the open connection, forgets the last call's options
        FAnswer.Reset(maxAnswerSize);
        SetPostOptions(h, s, FHeaders.get(), acceptCompressed, FAnswer);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        CheckExchange(h, curl_easy_perform(h), FAnswer, s);
        // The caller keeps the answer; the next call starts a buffer of its own.
        return std::exchange(FAnswer.Body, QByteArray());
    }

private:
    // Declared before the handle, so they outlive it.
    TCurlAnswer FAnswer;
    TCurlList FHeaders;
    TCurlHandle FHandle;
};

} // namespace

std::unique_ptr<TROHttpBackend> CreateHttpBackend()
{
    return std::make_unique<TCurlBackend>();
}
