/*
 * Writes failure lines to standard error, each stamped with the local time, one whole line per
 * call.
 */
#include "server/ServerLog.h"

#include <QDateTime>
#include <cstdio>
#include <mutex>

namespace {
std::mutex LogLock;
}

void LogFailure(const QString& text)
{
    const QByteArray line =
        (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + text + QLatin1Char('\n'))
            .toUtf8();
    // The line is built before the lock, which covers only the write and flush, so lines from
    // several threads do not interleave.
    std::lock_guard lock(LogLock);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void LogFailure(const TGUID& clientId, const QString& call, const QString& what)
{
    LogFailure(QStringLiteral("client %1 %2: %3").arg(GUIDToString(clientId), call, what));
}
