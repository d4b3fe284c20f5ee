/*
 * Hands each call to a system HTTP backend together with the channel's settings, and refuses a
 * call made before a target address is set.
 */
#include "platform/rpc/ROWinInetHTTPChannel.h"

#include "platform/rpc/ROException.h"

TROWinInetHTTPChannel::TROWinInetHTTPChannel() : FBackend(CreateHttpBackend()) {}

TROWinInetHTTPChannel::~TROWinInetHTTPChannel() = default;

QByteArray TROWinInetHTTPChannel::Dispatch(const QByteArray& request, bool acceptCompressed, qint64 maxAnswerSize)
{
    if (FSettings.TargetURL.isEmpty())
        throw EROTransportError(EROTransportError::TKind::Other, FSettings.TargetURL,
                                QStringLiteral("no target address is set"));
    return FBackend->Post(FSettings, request, acceptCompressed, maxAnswerSize);
}

void TROWinInetHTTPChannel::DropConnection()
{
    // Destroying the old backend closes its connection; the settings are kept.
    FBackend = CreateHttpBackend();
}
