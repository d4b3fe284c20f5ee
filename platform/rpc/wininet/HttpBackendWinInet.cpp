// The channel's backend on WinINet: synchronous, no event loop. One internet
// session per channel, so the system keeps the connection between calls.
#include "platform/rpc/ROException.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <algorithm>
#include <windows.h>

#include <memory>
#include <type_traits>
#include <wininet.h>

namespace {

struct TInternetCloser
{
    void operator()(HINTERNET handle) const { ::InternetCloseHandle(handle); }
};
using TInternetHandle = std::unique_ptr<std::remove_pointer_t<HINTERNET>, TInternetCloser>;

using K = EROTransportError::TKind;

QString ErrorText(DWORD code)
{
    // WinINet's messages live in its own module, not in the system table.
    wchar_t* text = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                             FORMAT_MESSAGE_IGNORE_INSERTS,
                         ::GetModuleHandleW(L"wininet.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString result = n ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    if (text)
        ::LocalFree(text);
    if (result.isEmpty())
        result = QStringLiteral("WinINet error %1").arg(code);
    return result;
}

K KindOf(DWORD code)
{
    switch (code) {
    case ERROR_INTERNET_TIMEOUT:
        return K::Timeout;
    case ERROR_INTERNET_CANNOT_CONNECT:
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
        return K::Connect;
    default:
        return K::Other;
    }
}

[[noreturn]] void Fail(const TROHttpSettings& s, DWORD code)
{
    throw EROTransportError(KindOf(code), s.TargetURL, ErrorText(code));
}

// A server that takes the request and stays silent: some WinINet versions
// end the wait with "connection aborted" instead of "timed out". Once the
// receive time-out has run out, that is the time-out the caller must see.
[[noreturn]] void FailWaiting(const TROHttpSettings& s, DWORD code, const QElapsedTimer& waiting)
{
    const bool aborted = code == ERROR_INTERNET_CONNECTION_ABORTED || code == ERROR_INTERNET_CONNECTION_RESET;
    if (aborted && waiting.elapsed() >= s.ReceiveTimeout)
        throw EROTransportError(K::Timeout, s.TargetURL, ErrorText(ERROR_INTERNET_TIMEOUT));
    Fail(s, code);
}

struct TUrlParts
{
    bool Secure = false;
    std::wstring Host;
    INTERNET_PORT Port = 0;
    std::wstring Path; // with the query
};

TUrlParts CrackUrl(const TROHttpSettings& s)
{
    const std::wstring url = s.TargetURL.toStdWString();
    wchar_t host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
    wchar_t path[INTERNET_MAX_PATH_LENGTH + 1] = {};
    wchar_t extra[INTERNET_MAX_PATH_LENGTH + 1] = {};
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = DWORD(std::size(host));
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = DWORD(std::size(path));
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = DWORD(std::size(extra));
    if (!::InternetCrackUrlW(url.c_str(), DWORD(url.size()), 0, &parts))
        throw EROTransportError(K::Other, s.TargetURL, QStringLiteral("not a valid address"));
    // The channel speaks HTTP only, as the other backend does.
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        throw EROTransportError(K::Other, s.TargetURL, QStringLiteral("only http and https addresses are served"));
    TUrlParts result;
    result.Secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    result.Host = host;
    result.Port = parts.nPort;
    result.Path = std::wstring(path) + extra;
    if (result.Path.empty())
        result.Path = L"/";
    return result;
}

// A step's time-out, never past the exchange's deadline.
void SetTimeout(HINTERNET handle, DWORD option, int ms, const QDeadlineTimer& deadline)
{
    DWORD value = DWORD(std::clamp<qint64>(deadline.remainingTime(), 1, std::max(ms, 1)));
    ::InternetSetOptionW(handle, option, &value, sizeof value);
}

[[noreturn]] void FailDeadline(const TROHttpSettings& s)
{
    throw EROTransportError(K::Timeout, s.TargetURL, ErrorText(ERROR_INTERNET_TIMEOUT));
}

class TWinInetBackend : public TROHttpBackend
{
public:
    QByteArray Post(const TROHttpSettings& s, const QByteArray& body, bool acceptCompressed,
                    qint64 maxAnswerSize) override
    {
        // WinINet times each step apart (a byte every few minutes would keep
        // an exchange going for ever); the exchange as a whole has the two
        // time-outs together, as with the other backend.
        const QDeadlineTimer deadline(qint64(s.SendTimeout) + qint64(s.ReceiveTimeout));
        const TUrlParts url = CrackUrl(s);
        HINTERNET session = Session(s);
        TInternetHandle connection(
            ::InternetConnectW(session, url.Host.c_str(), url.Port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
        if (!connection)
            Fail(s, ::GetLastError());
        // No cache, no cookies, no dialogs; redirects are answers of their
        // own (status 3xx), as with the other backend.
        DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE |
                      INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI |
                      INTERNET_FLAG_NO_AUTO_REDIRECT;
        if (url.Secure) {
            flags |= INTERNET_FLAG_SECURE;
            if (s.TrustInvalidCA)
                flags |= INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID;
        }
        TInternetHandle request(
            ::HttpOpenRequestW(connection.get(), L"POST", url.Path.c_str(), nullptr, nullptr, nullptr, flags, 0));
        if (!request)
            Fail(s, ::GetLastError());
        // WinINet times connecting, sending and receiving apart.
        SetTimeout(request.get(), INTERNET_OPTION_CONNECT_TIMEOUT, s.SendTimeout, deadline);
        SetTimeout(request.get(), INTERNET_OPTION_SEND_TIMEOUT, s.SendTimeout, deadline);
        SetTimeout(request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, s.ReceiveTimeout, deadline);
        if (url.Secure && s.TrustInvalidCA) {
            DWORD security = 0;
            DWORD size = sizeof security;
            ::InternetQueryOptionW(request.get(), INTERNET_OPTION_SECURITY_FLAGS, &security, &size);
            security |= SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                        SECURITY_FLAG_IGNORE_CERT_DATE_INVALID | SECURITY_FLAG_IGNORE_REVOCATION;
            ::InternetSetOptionW(request.get(), INTERNET_OPTION_SECURITY_FLAGS, &security, sizeof security);
        }
        std::wstring headers = L"Content-Type: application/octet-stream\r\n";
        if (acceptCompressed) {
            // WinINet unpacks gzip and deflate answers itself once asked to.
            BOOL decode = TRUE;
            ::InternetSetOptionW(request.get(), INTERNET_OPTION_HTTP_DECODING, &decode, sizeof decode);
            headers += L"Accept-Encoding: gzip, deflate\r\n";
        }
        QElapsedTimer waiting;
        waiting.start();
        if (!::HttpSendRequestW(request.get(), headers.c_str(), DWORD(headers.size()),
                                const_cast<char*>(body.constData()), DWORD(body.size())))
            FailWaiting(s, ::GetLastError(), waiting);

        if (deadline.hasExpired())
            FailDeadline(s);
        DWORD status = 0;
        DWORD size = sizeof status;
        if (!::HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
            Fail(s, ::GetLastError());
        if (status != 200)
            throw EROTransportError(K::HttpStatus, s.TargetURL, QStringLiteral("HTTP status %1").arg(status),
                                    int(status));

        QByteArray answer;
        char buffer[16384];
        for (;;) {
            SetTimeout(request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, s.ReceiveTimeout, deadline);
            DWORD read = 0;
            if (!::InternetReadFile(request.get(), buffer, sizeof buffer, &read)) {
                const DWORD code = ::GetLastError();
                if (deadline.hasExpired())
                    FailDeadline(s);
                Fail(s, code);
            }
            if (read == 0)
                break;
            if (deadline.hasExpired())
                FailDeadline(s);
            if (answer.size() + qint64(read) > maxAnswerSize)
                throw EROTransportError(K::TooLarge, s.TargetURL,
                                        QStringLiteral("the answer exceeds %1 bytes").arg(maxAnswerSize));
            answer.append(buffer, qsizetype(read));
        }
        return answer;
    }

private:
    // The session carries the user agent and the proxy choice; a new one is
    // opened when either changes.
    HINTERNET Session(const TROHttpSettings& s)
    {
        if (!FSession || FAgent != s.UserAgent || FAccess != s.AccessType) {
            FSession.reset();
            const std::wstring agent = s.UserAgent.toStdWString();
            // Pre-configured: the proxy settings of the system (or none);
            // direct: never a proxy.
            const DWORD access =
                s.AccessType == TROAccessType::Direct ? INTERNET_OPEN_TYPE_DIRECT : INTERNET_OPEN_TYPE_PRECONFIG;
            FSession.reset(::InternetOpenW(agent.c_str(), access, nullptr, nullptr, 0));
            if (!FSession)
                throw EROTransportError(K::Other, s.TargetURL, QStringLiteral("cannot create an HTTP session"));
            FAgent = s.UserAgent;
            FAccess = s.AccessType;
        }
        return FSession.get();
    }

    TInternetHandle FSession;
    QString FAgent;
    TROAccessType FAccess = TROAccessType::Environment;
};

} // namespace

std::unique_ptr<TROHttpBackend> CreateHttpBackend()
{
    return std::make_unique<TWinInetBackend>();
}
