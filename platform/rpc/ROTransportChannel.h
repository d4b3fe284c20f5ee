#pragma once

#include <QByteArray>
#include <QString>

// Carries one request message to the server and brings back its answer.
class TROTransportChannel
{
public:
    virtual ~TROTransportChannel() = default;

    // Blocks until the answer is in or the channel gives up; raises
    // EROTransportError carrying the address and the cause.
    virtual QByteArray Dispatch(const QByteArray& request, bool acceptCompressed, qint64 maxAnswerSize) = 0;
    virtual QString TargetURL() const = 0;
};
