#include "update/UpdateDownload.h"

#include "contracts/UpdateLibrary_Intf.h"
#include "platform/os/FileVersionInfo.h"
#include "platform/rpc/ROException.h"
#include "update/UpdateLog.h"
#include "update/UpdateSignature.h"
#include "update/uFileVersion.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>

qint64 MaxUpdateBytes()
{
    bool ok = false;
    const qint64 bytes = qEnvironmentVariable("VELMORA_UPDATE_MAX_BYTES").toLongLong(&ok);
    return ok && bytes > 0 ? bytes : DefaultMaxUpdateBytes;
}

QString ExtractFileName(const QString& fileName)
{
    const qsizetype separator = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return fileName.mid(separator + 1);
}

QByteArray FetchChunks(IUpdateService& service, const QString& fileName, qint64 limit, const TChunkHooks& hooks)
{
    QByteArray content;
    qint32 startPos = 0;
    for (;;) {
        if (hooks.BeforeChunk)
            hooks.BeforeChunk();
        const qint32 asked = startPos;
        QByteArray block = service.UpdateChunk(fileName, startPos, UpdateChunkSize);
        if (content.size() + block.size() > limit)
            throw EUpdateError(QStringLiteral("The download of \"%1\" exceeds %2 bytes").arg(fileName).arg(limit));
        const qsizetype received = block.size();
        content.append(block);
        block = QByteArray();
        if (hooks.AfterChunk)
            hooks.AfterChunk(received);
        if (startPos == 0)
            break;
        // Both would otherwise go on for ever or assemble a file with gaps or overlaps.
        if (startPos <= asked)
            throw EUpdateError(
                QStringLiteral("The download of \"%1\" does not move on from position %2").arg(fileName).arg(asked));
        if (startPos != content.size())
            throw EUpdateError(QStringLiteral("The download of \"%1\" skips from %2 bytes received to position %3")
                                   .arg(fileName)
                                   .arg(content.size())
                                   .arg(startPos));
    }
    qCDebug(lcUpdate) << "fetched" << fileName << content.size() << "bytes";
    return content;
}

QByteArray FetchAnnounced(IUpdateService& service, const QString& fileName, qint32 size, const TChunkHooks& hooks)
{
    const qint64 limit = MaxUpdateBytes();
    if (size > limit)
        throw EUpdateError(QStringLiteral("\"%1\" has %2 bytes, more than a download may bring (%3)")
                               .arg(fileName)
                               .arg(size)
                               .arg(limit));
    QByteArray content = FetchChunks(service, fileName, size, hooks);
    if (content.size() != size)
        throw EUpdateError(QStringLiteral("The download of \"%1\" ended after %2 of its %3 bytes")
                               .arg(fileName)
                               .arg(content.size())
                               .arg(size));
    return content;
}

void CheckUpdateSignature(IUpdateService& service, const QString& fileName, const QByteArray& content)
{
    const QByteArray key = TrustedUpdateKey();
    if (key.isEmpty())
        return;
    const QString signatureName = fileName + QLatin1String(UpdateSignatureSuffix);
    QByteArray signature;
    try {
        const qint32 size = service.UpdateSize(signatureName);
        if (size <= 0 || size > MaxSignatureBytes)
            throw EUpdateError(QStringLiteral("The signature of \"%1\" has %2 bytes").arg(fileName).arg(size));
        signature = FetchAnnounced(service, signatureName, size);
    } catch (const EROTransportError&) {
        throw;
    } catch (const EROException& e) {
        // The service refuses a name it does not offer.
        throw EUpdateError(QStringLiteral("No signature for \"%1\": %2").arg(fileName, e.Message()));
    }
    if (!VerifyUpdateSignature(key, fileName, content, signature))
        throw EUpdateError(
            QStringLiteral("The signature of \"%1\" does not match the trusted update key").arg(fileName));
}

void CheckNoRollback(const QString& path, const QByteArray& content)
{
    if (TrustedUpdateKey().isEmpty())
        return;
    const std::optional<TFileVersion> installed = ReadFileVersion(path);
    if (!installed)
        return;
    const std::optional<TFileVersion> offered = ReadFileVersionFromBytes(content);
    if (!offered || *offered < *installed)
        throw EUpdateError(QStringLiteral("The download of \"%1\" is older than the installed file (%2 against %3)")
                               .arg(ExtractFileName(path),
                                    offered ? VersionText(*offered) : QStringLiteral("no version"),
                                    VersionText(*installed)));
}

void WriteUpdatedFile(const QString& path, const QByteArray& content)
{
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    // Never write into the file itself when no temporary can be made beside it.
    file.setDirectWriteFallback(false);
    const auto fail = [&path, &file] {
        throw EUpdateError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        fail();
    }
    // Downloads are programs and libraries: a new one must be runnable. A file
    // replaced keeps what it had.
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::ExeOther);
    // Flushes to disk, then renames over the old file.
    if (!file.commit())
        fail();
    qCDebug(lcUpdate) << "wrote" << path << content.size() << "bytes";
}
