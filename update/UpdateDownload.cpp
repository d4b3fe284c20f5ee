/*
 * Downloads update files piece by piece from the update service and replaces them on disk.
 * FetchChunks and FetchAnnounced gather a whole file in memory through the service proxy.
 * StreamChunks sends UpdateChunk requests in a pipeline and hands each piece to a writer, which
 * DownloadUpdate points at a TUpdateTarget. Both loops keep the same rules: StartPos 0 ends the
 * download, every other answer must name exactly the bytes received so far, short pieces may only
 * come last, and the total is bounded. With a trusted key, the written file's digest and version
 * are checked before the temporary file is committed.
 */
#include "update/UpdateDownload.h"

#include "contracts/UpdateLibrary_Intf.h"
#include "platform/os/FileVersionInfo.h"
#include "platform/os/FileView.h"
#include "platform/rpc/ROBinMessage.h"
#include "platform/rpc/ROException.h"
#include "platform/rpc/ROHttpPipeline.h"
#include "update/UpdateChunkWire.h"
#include "update/UpdateLog.h"
#include "update/UpdateSignature.h"
#include "update/uFileVersion.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>
#include <deque>
#include <limits>

int UpdateWindow()
{
    bool ok = false;
    const int window = qEnvironmentVariable("VELMORA_UPDATE_WINDOW").toInt(&ok);
    // An unset, non-numeric or out-of-range value, such as 0 or 65, falls back to the build's
    // VELMORA_UPDATE_WINDOW.
    return ok && window >= 1 && window <= 64 ? window : VELMORA_UPDATE_WINDOW;
}

qint64 MaxUpdateBytes()
{
    bool ok = false;
    const qint64 bytes = qEnvironmentVariable("VELMORA_UPDATE_MAX_BYTES").toLongLong(&ok);
    // Zero, negative or unparsable values fall back to the 512 MiB default.
    return ok && bytes > 0 ? bytes : DefaultMaxUpdateBytes;
}

QString ExtractFileName(const QString& fileName)
{
    // lastIndexOf gives -1 for a separator that is absent, so with neither present mid(0) returns
    // the whole name; "a/b\c.dll" gives separator 3 and "c.dll".
    const qsizetype separator = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return fileName.mid(separator + 1);
}

namespace {

// A piece short of the floor that is not the last ends the download.
void CheckPieceSize(const QString& fileName, qsizetype size, qint32 nextPos)
{
    // nextPos 0 marks the last piece, which may have any size, even 0; a 1000-byte piece with
    // nextPos 102400 is refused.
    if (nextPos != 0 && size < MinUpdatePiece)
        throw EUpdateError(QStringLiteral("The download of \"%1\" came in a piece of %2 bytes (fewer than %3)")
                               .arg(fileName)
                               .arg(size)
                               .arg(MinUpdatePiece));
}

} // namespace

QByteArray FetchChunks(IUpdateService& service, const QString& fileName, qint64 limit, const TChunkHooks& hooks)
{
    QByteArray content;
    qint32 startPos = 0;
    for (;;) {
        if (hooks.BeforeChunk)
            hooks.BeforeChunk();
        const qint32 asked = startPos;
        // UpdateChunk updates startPos in place to the position the service says comes next, 0 at
        // the end; `asked` keeps the position that was requested.
        QByteArray block = service.UpdateChunk(fileName, startPos, UpdateChunkSize);
        // Checked before appending, so content never grows past limit.
        if (content.size() + block.size() > limit)
            throw EUpdateError(QStringLiteral("The download of \"%1\" exceeds %2 bytes").arg(fileName).arg(limit));
        CheckPieceSize(fileName, block.size(), startPos);
        const qsizetype received = block.size();
        content.append(block);
        block = QByteArray();
        if (hooks.AfterChunk)
            hooks.AfterChunk(received);
        // Tested after the hook, so the last piece is reported too.
        if (startPos == 0)
            break;
        // Both would otherwise go on for ever or assemble a file with gaps or overlaps.
        if (startPos <= asked)
            throw EUpdateError(
                QStringLiteral("The download of \"%1\" does not move on from position %2").arg(fileName).arg(asked));
        // For example, asking at 0, getting 102400 bytes and StartPos 102400 passes; StartPos
        // 204800 would leave a gap and is refused.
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
    // The announced size is checked against MaxUpdateBytes and then passed on as FetchChunks's
    // limit, so the bound is the smaller of the two.
    if (size > limit)
        throw EUpdateError(QStringLiteral("\"%1\" has %2 bytes, more than a download may bring (%3)")
                               .arg(fileName)
                               .arg(size)
                               .arg(limit));
    QByteArray content = FetchChunks(service, fileName, size, hooks);
    // FetchChunks already refuses more than size; this refuses less.
    if (content.size() != size)
        throw EUpdateError(QStringLiteral("The download of \"%1\" ended after %2 of its %3 bytes")
                               .arg(fileName)
                               .arg(content.size())
                               .arg(size));
    return content;
}

void CheckUpdateSignature(IUpdateService& service, const QString& fileName, QByteArrayView digest)
{
    // An empty trusted key turns signature checking off altogether.
    const QByteArray key = TrustedUpdateKey();
    if (key.isEmpty())
        return;
    const QString signatureName = fileName + QLatin1String(UpdateSignatureSuffix);
    QByteArray signature;
    try {
        const qint32 size = service.UpdateSize(signatureName);
        // The size is bounded before any piece is fetched; 0 or a negative size is refused too.
        if (size <= 0 || size > MaxSignatureBytes)
            throw EUpdateError(QStringLiteral("The signature of \"%1\" has %2 bytes").arg(fileName).arg(size));
        signature = FetchAnnounced(service, signatureName, size);
    } catch (const EROTransportError&) {
        // Caught first, so a transport failure passes through unchanged rather than being reported
        // as a missing signature.
        throw;
    } catch (const EROException& e) {
        // The service refuses a name it does not offer.
        throw EUpdateError(QStringLiteral("No signature for \"%1\": %2").arg(fileName, e.Message()));
    }
    // The old format is refused before verification, so the message says how to recover instead of
    // only reporting a mismatch.
    if (IsOldUpdateSignatureFile(signature))
        throw EUpdateError(QStringLiteral("The signature of \"%1\" is of the first format, which is no longer taken:"
                                          " sign the update folder again with this release's velmora-signer")
                               .arg(fileName));
    // The file name is verified along with the digest.
    if (!VerifyUpdateSignature(key, fileName, digest, signature))
        throw EUpdateError(
            QStringLiteral("The signature of \"%1\" does not match the trusted update key").arg(fileName));
}

void CheckNoRollback(const QString& path, const QByteArray& content)
{
    if (TrustedUpdateKey().isEmpty())
        return;
    const std::optional<TFileVersion> installed = ReadFileVersion(path);
    // When the installed file gives no version, any offered file is accepted.
    if (!installed)
        return;
    const std::optional<TFileVersion> offered = ReadFileVersionFromBytes(content);
    // An equal version passes; an offered file without a version is refused once the installed one
    // has one.
    if (!offered || *offered < *installed)
        throw EUpdateError(QStringLiteral("The download of \"%1\" is older than the installed file (%2 against %3)")
                               .arg(ExtractFileName(path),
                                    offered ? VersionText(*offered) : QStringLiteral("no version"),
                                    VersionText(*installed)));
}

qint64 StreamChunks(TROBinMessage& message, TROWinInetHTTPChannel& channel, const QString& fileName, qint64 limit,
                    qint32 announced, const TChunkWriter& write, const TChunkHooks& hooks)
{
    // A positive announced size becomes the limit, once it is within it; 0 or less keeps `limit`
    // and forces a window of 1.
    if (announced > 0) {
        if (announced > limit)
            throw EUpdateError(QStringLiteral("\"%1\" has %2 bytes, more than a download may bring (%3)")
                                   .arg(fileName)
                                   .arg(announced)
                                   .arg(limit));
        limit = announced;
    }
    const int window = announced > 0 ? UpdateWindow() : 1;
    // Answers that arrive while an earlier one is awaited wait in their slots,
    // and their requests are replaced at once: `window` stay on the way.
    const std::unique_ptr<TROHttpPipeline> pipeline =
        CreateHttpPipeline(channel.Settings(), message.UseCompression(), message.MaxMessageSize(), 2 * window);
    std::deque<qint32> asked; // the position of every request in flight, oldest first
    // Each answer is capped at the bytes still allowed from its position plus ChunkAnswerOverhead;
    // with limit 300000, a request at 204800 may bring at most 95200 + 4096 bytes. Answers are
    // matched to `asked` in send order.
    const auto send = [&](qint32 startPos) {
        pipeline->Send(ChunkRequest(message, channel, fileName, startPos, UpdateChunkSize),
                       std::max<qint64>(limit - startPos, 0) + ChunkAnswerOverhead);
        asked.push_back(startPos);
    };
    bool predicting = window > 1;
    // Each next position is the last one asked plus UpdateChunkSize. Asking stops at the announced
    // size, the window or the pipeline's capacity. With 250000 announced, positions 0, 102400 and
    // 204800 are asked, but 307200 is not.
    const auto askAhead = [&] {
        while (predicting && pipeline->Pending() < window && pipeline->InFlight() < pipeline->Capacity()) {
            const qint64 next = qint64(asked.back()) + UpdateChunkSize;
            if (next >= announced)
                break;
            send(qint32(next));
        }
    };
    qint64 received = 0;
    // Position 0 is always asked first, even when nothing is predicted.
    send(0);
    askAhead();
    for (;;) {
        if (hooks.BeforeChunk)
            hooks.BeforeChunk();
        // Waits until Advance reports the oldest answer ready, topping up the requests ahead in
        // between.
        while (!pipeline->Advance())
            askAhead();
        const qint32 from = asked.front();
        asked.pop_front();
        const TChunkAnswer answer = ReadChunkAnswer(message, channel, pipeline->Receive());
        const qsizetype size = answer.Block.size();
        if (received + size > limit)
            throw EUpdateError(QStringLiteral("The download of \"%1\" exceeds %2 bytes").arg(fileName).arg(limit));
        // The same bounds as in FetchChunks, applied to each answer as it is taken.
        CheckPieceSize(fileName, size, answer.StartPos);
        write(answer.Block);
        received += size;
        if (hooks.AfterChunk)
            hooks.AfterChunk(size);
        if (answer.StartPos == 0)
            break;
        // Both would otherwise go on for ever or assemble a file with gaps or overlaps.
        if (answer.StartPos <= from)
            throw EUpdateError(
                QStringLiteral("The download of \"%1\" does not move on from position %2").arg(fileName).arg(from));
        if (answer.StartPos != received)
            throw EUpdateError(QStringLiteral("The download of \"%1\" skips from %2 bytes received to position %3")
                                   .arg(fileName)
                                   .arg(received)
                                   .arg(answer.StartPos));
        // The service went another way than predicted: what was asked ahead is
        // of no use, and from here on it is followed one piece at a time.
        if (!asked.empty() && asked.front() != answer.StartPos) {
            // The queued positions are cleared along with the abandoned requests, so the two stay
            // in step.
            pipeline->Abandon();
            asked.clear();
            predicting = false;
        }
        // With nothing in flight (a window of 1, or after abandoning), the position the service
        // gave is asked next.
        if (asked.empty())
            send(answer.StartPos);
        askAhead();
    }
    // Only a short download can fail here, since each answer is already held to the limit.
    if (announced > 0 && received != announced)
        throw EUpdateError(QStringLiteral("The download of \"%1\" ended after %2 of its %3 bytes")
                               .arg(fileName)
                               .arg(received)
                               .arg(announced));
    qCDebug(lcUpdate) << "fetched" << fileName << received << "bytes";
    return received;
}

// FExisted is taken before the save file opens, and it decides in Commit whether permissions are
// set.
TUpdateTarget::TUpdateTarget(const QString& path) : FPath(path), FExisted(QFileInfo::exists(path)), FFile(path)
{
    // Never write into the file itself when no temporary can be made beside it.
    FFile.setDirectWriteFallback(false);
    if (!FFile.open(QIODevice::WriteOnly))
        Fail(FFile.errorString());
}

TUpdateTarget::~TUpdateTarget()
{
    // The view is dropped first, so the temporary file is no longer mapped when an uncommitted
    // target is discarded.
    FView.reset();
    if (FFile.isOpen())
        FFile.cancelWriting();
}

void TUpdateTarget::Fail(const QString& cause)
{
    throw EUpdateError(QStringLiteral("Cannot write \"%1\": %2").arg(FPath, cause));
}

void TUpdateTarget::Write(QByteArrayView bytes)
{
    // A short write is a failure; the hash takes only bytes that were written, so Digest matches
    // the file.
    if (FFile.write(bytes.data(), bytes.size()) != bytes.size())
        Fail(FFile.errorString());
    FSize += bytes.size();
    FHash.addData(bytes);
}

QByteArray TUpdateTarget::Content()
{
    // An empty download returns an empty array without mapping anything.
    if (FSize == 0)
        return {};
    // Flushed so buffered bytes are in the file before it is mapped.
    if (!FFile.flush())
        Fail(FFile.errorString());
    // The temporary file is open for reading too: a view through its handle.
    FView = std::make_unique<TFileView>(FFile.handle(), FSize);
    if (!FView->IsValid())
        Fail(QStringLiteral("the download cannot be read back: %1").arg(FView->ErrorText()));
    // fromRawData uses the mapping without copying; the array is valid only while FView lives,
    // which Commit and the destructor end.
    return QByteArray::fromRawData(FView->Data(), qsizetype(FSize));
}

void TUpdateTarget::Commit()
{
    // The mapping is released before the file is renamed.
    FView.reset();
    // Downloads are programs and libraries: a new one must be runnable. A file
    // replaced keeps what it had.
    if (!FExisted)
        FFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                             QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                             QFileDevice::ExeOther);
    // Flushes to disk, then renames over the old file.
    if (!FFile.commit())
        Fail(FFile.errorString());
    qCDebug(lcUpdate) << "wrote" << FPath << FSize << "bytes";
}

qint64 DownloadUpdate(TROBinMessage& message, TROWinInetHTTPChannel& channel, IUpdateService& service,
                      const QString& path, const QString& fileName, qint32 announced, const TChunkHooks& hooks)
{
    // Declared before streaming, so any exception ends it and discards the temporary file.
    TUpdateTarget target(path);
    const qint64 received = StreamChunks(
        message, channel, fileName, MaxUpdateBytes(), announced,
        [&target](QByteArrayView block) { target.Write(block); }, hooks);
    // Both checks run on the written bytes before Commit, so a refused file never replaces the old
    // one.
    if (!TrustedUpdateKey().isEmpty()) {
        CheckUpdateSignature(service, fileName, target.Digest());
        // Mapped, not read: only the pages the version is read from are touched.
        CheckNoRollback(path, target.Content());
    }
    // With no bytes there is no commit: the target is discarded and the existing file is left as
    // it is.
    if (target.Size() > 0)
        target.Commit();
    return received;
}

QStringList RemoveUpdateLeftovers(const QString& folder)
{
    // Exactly what the temporary file's name adds: six letters, never a digit,
    // so an administrator's "TAVOSafeCln.exe.bak001" is not taken for ours.
    static const QRegularExpression leftover(
        QRegularExpression::anchoredPattern(QStringLiteral(".+\\.(?i:exe|dll)\\.[A-Za-z]{6}")));
    QStringList removed;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!leftover.match(name).hasMatch())
            continue;
        // A file that cannot be removed is logged and skipped, not raised, so the rest are still
        // removed.
        if (dir.remove(name))
            removed << name;
        else
            qCDebug(lcUpdate) << "leftover still in use:" << name;
    }
    if (!removed.isEmpty())
        qCDebug(lcUpdate) << "removed the leftovers of downloads that did not end:" << removed;
    return removed;
}

void WriteUpdatedFile(const QString& path, const QByteArray& content)
{
    // The whole content goes through the same temporary-file path, without the signature or
    // rollback checks.
    TUpdateTarget target(path);
    target.Write(content);
    target.Commit();
}
