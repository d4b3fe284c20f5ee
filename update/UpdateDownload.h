#pragma once

// The windowless core of the update client: the chunk loop with its bounds,
// the signature check and the file write. The windowed client of uAutoUpdate
// and the external updater are built on it.

#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <functional>

class IUpdateService;

// The piece asked for with every UpdateChunk request.
inline constexpr qint32 UpdateChunkSize = 102400;
// The most a download may bring when the service has not said the file's size.
inline constexpr qint64 DefaultMaxUpdateBytes = qint64(512) * 1024 * 1024;

// A download that cannot be trusted to end well: the service broke the chunk
// protocol, sent more than it may, or the file's signature does not hold.
class EUpdateError : public Exception
{
public:
    using Exception::Exception;
};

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
// the bytes received so far end; an answer that does not, or more than
// `limit` bytes in all, raises EUpdateError, so a broken or hostile service
// can neither keep the loop running nor fill the memory.
QByteArray FetchChunks(IUpdateService& service, const QString& fileName, qint64 limit, const TChunkHooks& hooks = {});

// Fetches a file whose length the service announced by UpdateSize: exactly
// that many bytes. The bound is the smaller of `size` and MaxUpdateBytes(), so
// the service's word alone never sets it; a download that ends short of the
// size (a server that stops early, a file replaced while it is fetched) or
// runs past it raises EUpdateError.
QByteArray FetchAnnounced(IUpdateService& service, const QString& fileName, qint32 size, const TChunkHooks& hooks = {});

// With a trusted update key: fetches "<file>.sig" from the same service and
// raises EUpdateError unless it is the key's signature of `content` under the
// name `fileName`, so a signed file served under another name is refused.
// Without a key it does nothing.
void CheckUpdateSignature(IUpdateService& service, const QString& fileName, const QByteArray& content);

// With a trusted update key: raises EUpdateError when the file at `path` has
// a version and `content` is older or has none, so an old signed release
// cannot be served again over a newer one. Without a key it does nothing.
void CheckNoRollback(const QString& path, const QByteArray& content);

// Replaces the file by `content` all at once: written beside it under a
// temporary name, flushed to disk and renamed over it, so a failure, a full
// disk or a kill leaves the old file as it was. An existing file keeps its
// permissions; a new one may be run. Raises EUpdateError on any failure.
void WriteUpdatedFile(const QString& path, const QByteArray& content);
