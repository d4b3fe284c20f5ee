#pragma once

// The windowless core of the update client: the chunk loop with its bounds,
// the signature check and the file write. The windowed client of uAutoUpdate
// and the external updater are built on it.

#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <functional>
#include <memory>

class IUpdateService;
class TFileView;
class TROBinMessage;
class TROWinInetHTTPChannel;

// The piece asked for with every UpdateChunk request.
inline constexpr qint32 UpdateChunkSize = 102400;
// The smallest piece a service may answer with, but for the last: a service
// that splinters a file would otherwise be followed for a round trip a byte.
inline constexpr qint32 MinUpdatePiece = 4096;
// What an UpdateChunk answer holds besides its piece, at the most.
inline constexpr qint64 ChunkAnswerOverhead = 4096;
// The most a download may bring when the service has not said the file's size.
inline constexpr qint64 DefaultMaxUpdateBytes = qint64(512) * 1024 * 1024;

// A download that cannot be trusted to end well: the service broke the chunk
// protocol, sent more than it may, or the file's signature does not hold.
class EUpdateError : public Exception
{
public:
    using Exception::Exception;
};

// UpdateChunk requests a download keeps in flight: the build setting
// VELMORA_UPDATE_WINDOW, or the environment variable of the same name when it
// holds a number from 1 to 64.
int UpdateWindow();

// DefaultMaxUpdateBytes, or the environment variable VELMORA_UPDATE_MAX_BYTES
// when it holds a positive number of bytes.
qint64 MaxUpdateBytes();

// The file name without its folder; both separators count, since names may
// come from either kind of system.
QString ExtractFileName(const QString& fileName);

// What a download lets its caller do between pieces.
struct TChunkHooks
{
    std::function<void()> BeforeChunk;
    std::function<void(qsizetype blockSize)> AfterChunk;
};

// Fetches a file by UpdateChunk until the service answers StartPos 0, and
// returns its bytes. Every other answer must continue the file exactly where
// the bytes received so far end, with at least MinUpdatePiece bytes; an
// answer that does not, or more than `limit` bytes in all, raises
// EUpdateError, so a broken or hostile service can neither keep the loop
// running nor fill the memory.
QByteArray FetchChunks(IUpdateService& service, const QString& fileName, qint64 limit, const TChunkHooks& hooks = {});

// Fetches a file whose length the service announced by UpdateSize: exactly
// that many bytes. The bound is the smaller of `size` and MaxUpdateBytes(), so
// the service's word alone never sets it; a download that ends short of the
// size (a server that stops early, a file replaced while it is fetched) or
// runs past it raises EUpdateError.
QByteArray FetchAnnounced(IUpdateService& service, const QString& fileName, qint32 size, const TChunkHooks& hooks = {});

// Where the pieces of a download go, in order.
using TChunkWriter = std::function<void(QByteArrayView block)>;

// FetchChunks with pieces in flight, on the channel's address and settings
// and the message's client id and limits, each piece handed to `write` as it
// is taken. With an announced size (> 0) the next UpdateWindow() positions
// are asked ahead, each predicted as the last + UpdateChunkSize and none at
// or past the size; every answer is checked against the prediction, and a
// service that answers otherwise is followed exactly, one piece at a time
// from the position it gave. Without one, one piece at a time. The bounds and
// errors are FetchChunks's and FetchAnnounced's (`announced` bytes exactly);
// each answer in flight is cut off (EROTransportError, TooLarge) past the
// bytes still expected from its position plus ChunkAnswerOverhead, so what
// is in flight never outgrows the file. The hooks run once per piece, in
// order. Returns the bytes received.
qint64 StreamChunks(TROBinMessage& message, TROWinInetHTTPChannel& channel, const QString& fileName, qint64 limit,
                    qint32 announced, const TChunkWriter& write, const TChunkHooks& hooks = {});

// A file being replaced. Pieces are written beside it into a temporary file
// (unnamed where the system allows, so a killed download leaves nothing
// behind; else a unique name, removed on failure); Commit flushes it to disk
// and renames it over the file. Until then the old file is as it was. An
// existing file keeps its permissions; a new one may be run. Failures raise
// EUpdateError; a target not committed is discarded when it ends.
class TUpdateTarget
{
public:
    explicit TUpdateTarget(const QString& path);
    ~TUpdateTarget();
    TUpdateTarget(const TUpdateTarget&) = delete;
    TUpdateTarget& operator=(const TUpdateTarget&) = delete;

    void Write(QByteArrayView bytes);
    qint64 Size() const { return FSize; }
    // The SHA-512 of the bytes written so far, taken as they were written.
    QByteArray Digest() const { return FHash.result(); }
    // The bytes written so far, read back from the temporary file (mapped,
    // not copied); valid until Commit or the end of the target.
    QByteArray Content();
    void Commit();

private:
    [[noreturn]] void Fail(const QString& cause);

    QString FPath;
    bool FExisted;
    qint64 FSize = 0;
    QCryptographicHash FHash{QCryptographicHash::Sha512};
    QSaveFile FFile;
    // Declared after the file, so its view is gone before the file is.
    std::unique_ptr<TFileView> FView;
};

// With a trusted update key: fetches "<file>.sig" from the same service and
// raises EUpdateError unless it is the key's signature of the file whose
// bytes have the SHA-512 `digest` under the name `fileName`, so a signed file
// served under another name is refused. A signature of the first format is
// refused with a word on signing again. Without a key it does nothing.
void CheckUpdateSignature(IUpdateService& service, const QString& fileName, QByteArrayView digest);

// With a trusted update key: raises EUpdateError when the file at `path` has
// a version and `content` is older or has none, so an old signed release
// cannot be served again over a newer one. Without a key it does nothing.
void CheckNoRollback(const QString& path, const QByteArray& content);

// The update client's download of one file: StreamChunks (`announced` as
// there) into a TUpdateTarget at `path`, then, with a trusted update key, the
// signature and rollback checks, then the commit. Nothing is held in memory
// beyond the pieces in flight. A download of no bytes leaves the file as it
// is. Returns the bytes received; failures raise as the parts do.
qint64 DownloadUpdate(TROBinMessage& message, TROWinInetHTTPChannel& channel, IUpdateService& service,
                      const QString& path, const QString& fileName, qint32 announced, const TChunkHooks& hooks = {});

// The named temporary files of downloads that never ended (killed, a power
// cut) where the system has no unnamed ones, as on Windows: the target's name
// and a dot and six letters, beside a program or library
// ("TAVOSafeCln.exe.aBcDeF"). Removes those in `folder` and returns their
// names; one a running download still has open stays (Windows refuses to
// remove an open file).
QStringList RemoveUpdateLeftovers(const QString& folder);

// Replaces the file by `content` all at once, through a TUpdateTarget, so a
// failure, a full disk or a kill leaves the old file as it was. Raises
// EUpdateError on any failure.
void WriteUpdatedFile(const QString& path, const QByteArray& content);
