/*
 * Registers the login, version support and update handlers on a dispatcher, and resolves update
 * file names against the update folder. Login handlers keep sessions in the store under the
 * caller's client id as text. Update handlers reach files only through FindUpdateFile, which
 * admits a bare name that resolves to a regular file directly in the folder. Bad arguments and
 * files that are not offered are thrown as EROException through BadArgument.
 */
#include "server/Services.h"

#include "contracts/StdLoginLibrary_Intf.h"
#include "contracts/UpdateLibrary_Intf.h"
#include "contracts/VersionSupport_Intf.h"
#include "server/ServerLog.h"
#include "server/Store.h"
#include "update/UpdateSignature.h"
#include "update/uFileVersion.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <limits>
#include <mutex>

namespace {

QString Name(const char* text)
{
    return QString::fromLatin1(text);
}

// Library.Service.Method of the call, as written into failure log lines.
QString CallName(const TROServerCall& call)
{
    return call.Request().Library + u'.' + call.Request().Service + u'.' + call.Request().Method;
}

void WriteLoginAnswer(TROServerCall& call, bool result, const StdUserInfo& info)
{
    call.Results().WriteBoolean(QStringLiteral("Result"), result);
    call.Results().WriteComplex(QStringLiteral("Info"), &info);
}

[[noreturn]] void BadArgument(const QString& text)
{
    throw EROException(text);
}

// Throws when the name is not offered or the file cannot be opened; the caller owns the open file,
// which closes when the pointer goes.
std::unique_ptr<QFile> OpenOffered(const QString& folder, const QString& fileName)
{
    auto file = std::make_unique<QFile>(ResolveUpdateFile(folder, fileName));
    if (!file->open(QIODevice::ReadOnly))
        BadArgument(QStringLiteral("File \"%1\" cannot be read").arg(fileName));
    return file;
}

// Sizes are written as 32-bit integers, so a file beyond 2 GiB minus one byte is refused instead
// of being truncated.
qint32 CheckedSize(const QFile& file, const QString& fileName)
{
    if (file.size() > std::numeric_limits<qint32>::max())
        BadArgument(QStringLiteral("File \"%1\" is too large to offer").arg(fileName));
    return qint32(file.size());
}

// Once per file as it stands (a file put in its place is a new one), so a
// busy server does not repeat the same line for every workstation.
void LogUnversionedOnce(const QString& path, const QString& fileName)
{
    static std::mutex lock;
    static QSet<QString> logged;
    // Path and modification time together make the key: a file replaced at the same path gets a
    // new time and is logged again. The set is never pruned.
    const QString key = path + u'\n' + QFileInfo(path).lastModified().toString(Qt::ISODateWithMs);
    {
        std::lock_guard guard(lock);
        if (logged.contains(key))
            return;
        logged.insert(key);
    }
    LogFailure(QStringLiteral("UpdateCheck: \"%1\" has no file version; it is offered only to clients that have "
                              "none either")
                   .arg(fileName));
}

} // namespace

// Names, sorted, of the folder's files that have no file version, leaving out signature files; a
// folder that cannot be listed yields none.
QStringList UnversionedUpdateFiles(const QString& updateFolder)
{
    QStringList names;
    const QLatin1String signatureSuffix(UpdateSignatureSuffix);
    for (const QString& name : QDir(updateFolder).entryList(QDir::Files, QDir::Name))
        if (!name.endsWith(signatureSuffix) && FileVersionText(QDir(updateFolder).filePath(name)).isEmpty())
            names << name;
    return names;
}

QString FindUpdateFile(const QString& updateFolder, const QString& fileName)
{
    // A name must be bare before any path is built from it: separators, "." and "..", or a NUL
    // would let it step outside the folder or cut it short.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') || fileName == u"." ||
        fileName == u".." || fileName.contains(QChar(0)))
        BadArgument(QStringLiteral("File name \"%1\" is not a bare file name").arg(fileName));
    // canonicalFilePath is empty for a path that does not exist, so a missing folder or file
    // returns an empty path rather than throwing.
    const QString folder = QFileInfo(updateFolder).canonicalFilePath();
    const QString target = QFileInfo(QDir(updateFolder).filePath(fileName)).canonicalFilePath();
    // Links are followed, but never to a file outside the folder.
    if (folder.isEmpty() || target.isEmpty() || !QFileInfo(target).isFile() ||
        QFileInfo(target).absolutePath() != folder)
        return {};
    return target;
}

// As FindUpdateFile, but a name that is not offered throws instead of returning empty.
QString ResolveUpdateFile(const QString& updateFolder, const QString& fileName)
{
    const QString path = FindUpdateFile(updateFolder, fileName);
    if (path.isEmpty())
        BadArgument(QStringLiteral("File \"%1\" is not offered").arg(fileName));
    return path;
}

// Each handler holds the store by reference: the store must outlive every call the dispatcher
// makes to these handlers.
void AddLoginServices(TRODispatcher& dispatcher, TStore& store)
{
    const QString library = Name(StdLoginLibrary_LibraryName);
    const QString login = QStringLiteral("StdLoginService");

    dispatcher.AddMethod(library, login, QStringLiteral("LoginByCDC"), [&store](TROServerCall& call) {
        QString userId;
        QString userName;
        call.Params().ReadAnsiString(QStringLiteral("UserID"), userId);
        call.Params().ReadAnsiString(QStringLiteral("UserName"), userName);
        // A stored name must match the card's; a user stored without one takes the card's.
        const std::optional<TStoredUser> user =
            store.OpenSession(GUIDToString(call.ClientID()), userId,
                              [&userName](const TStoredUser& u) { return u.Name.isEmpty() || u.Name == userName; });
        StdUserInfo info;
        if (!user) {
            // A refused login is answered false with an empty info rather than thrown, and is
            // logged without the user id or name.
            LogFailure(call.ClientID(), CallName(call), QStringLiteral("login refused"));
            WriteLoginAnswer(call, false, info);
            return;
        }
        info.Assign(user->Info);
        // A stored user without a name answers with the name the card sent.
        if (info.UserName.isEmpty())
            info.UserName = userName;
        WriteLoginAnswer(call, true, info);
    });

    dispatcher.AddMethod(library, login, QStringLiteral("LogOut"),
                         [&store](TROServerCall& call) { store.CloseSession(GUIDToString(call.ClientID())); });

    dispatcher.AddMethod(library, login, QStringLiteral("IsLogIn"), [&store](TROServerCall& call) {
        // Unlike LoginByCDC, a missing session here is thrown as ENotLogin rather than answered
        // false.
        const std::optional<TStoredUser> user = store.SessionUser(GUIDToString(call.ClientID()));
        if (!user)
            throw ENotLogin(QStringLiteral("Not logged in"));
        StdUserInfo info;
        info.Assign(user->Info);
        WriteLoginAnswer(call, true, info);
    });

    dispatcher.AddMethod(
        library, QStringLiteral("StdLoginPubService"), QStringLiteral("GetNotes"),
        [&store](TROServerCall& call) { call.Results().WriteUnicodeString(QStringLiteral("Result"), store.Notes()); });
}

void AddVersionSupportService(TRODispatcher& dispatcher, TStore& store)
{
    const QString library = Name(VersionSupport_LibraryName);
    const QString service = QStringLiteral("VersionSupportService");
    dispatcher.AddMethod(library, service, QStringLiteral("SupportVersion"), [&store](TROServerCall& call) {
        call.Results().WriteDouble(QStringLiteral("Result"), store.ServiceVersion());
    });
    dispatcher.AddMethod(library, service, QStringLiteral("SysDate"), [&store](TROServerCall& call) {
        // The stored offset in seconds is turned into days before it is added to Now(): an offset
        // of 3600 adds 1/24, about 0.0417.
        call.Results().WriteDateTime(QStringLiteral("Result"), Now() + store.ClockOffsetSeconds() / 86400.0);
    });
}

void AddUpdateService(TRODispatcher& dispatcher, const QString& updateFolder)
{
    const QString library = Name(UpdateLibrary_LibraryName);
    const QString service = QStringLiteral("UpdateService");
    const QString folder = updateFolder;

    dispatcher.AddMethod(library, service, QStringLiteral("UpdateCheck"), [folder](TROServerCall& call) {
        QString fileName;
        QString version;
        call.Params().ReadAnsiString(QStringLiteral("FileName"), fileName);
        call.Params().ReadAnsiString(QStringLiteral("Version"), version);
        const QString path = FindUpdateFile(folder, fileName);
        // A name that is not offered answers false; a client without a version is offered any file
        // found; an unversioned file asked for by a versioned client answers false and is logged
        // once; otherwise the versions are compared.
        bool newer = false;
        if (!path.isEmpty()) {
            const QString offered = FileVersionText(path);
            // A file without a version cannot be compared: offering it to every
            // client that has one would fail them all, at start-up too.
            if (offered.isEmpty() && !version.isEmpty())
                LogUnversionedOnce(path, fileName);
            else
                newer = version.isEmpty() || IsNewerVersion(offered, version);
        }
        call.Results().WriteBoolean(QStringLiteral("Result"), newer);
    });

    dispatcher.AddMethod(library, service, QStringLiteral("UpdateSize"), [folder](TROServerCall& call) {
        QString fileName;
        call.Params().ReadAnsiString(QStringLiteral("FileName"), fileName);
        // The file is opened, not only looked up, so a file that cannot be read is refused here
        // just as in the download calls.
        const auto file = OpenOffered(folder, fileName);
        call.Results().WriteInteger(QStringLiteral("Result"), CheckedSize(*file, fileName));
    });

    // The dispatcher is captured by reference to read its message cap at call time; a file larger
    // than that cap must be fetched with UpdateChunk.
    dispatcher.AddMethod(library, service, QStringLiteral("UpdateClient"), [folder, &dispatcher](TROServerCall& call) {
        QString fileName;
        call.Params().ReadAnsiString(QStringLiteral("FileName"), fileName);
        const auto file = OpenOffered(folder, fileName);
        if (file->size() > dispatcher.MaxMessageSize())
            BadArgument(QStringLiteral("File \"%1\" is too large for one answer; fetch it in pieces").arg(fileName));
        call.Results().WriteBinary(QStringLiteral("Result"), file->readAll());
    });

    dispatcher.AddMethod(library, service, QStringLiteral("UpdateChunk"), [folder](TROServerCall& call) {
        QString fileName;
        qint32 startPos = 0;
        qint32 count = 0;
        call.Params().ReadAnsiString(QStringLiteral("FileName"), fileName);
        call.Params().ReadInteger(QStringLiteral("StartPos"), startPos);
        call.Params().ReadInteger(QStringLiteral("Count"), count);
        if (startPos < 0)
            BadArgument(QStringLiteral("StartPos %1 is negative").arg(startPos));
        // A piece of no bytes would never move StartPos on, and the caller would ask forever.
        if (count <= 0)
            BadArgument(QStringLiteral("Count %1 is not positive").arg(count));
        const auto file = OpenOffered(folder, fileName);
        const qint32 size = CheckedSize(*file, fileName);
        // StartPos equal to the size is allowed: it reads an empty piece and answers StartPos 0.
        if (startPos > size)
            BadArgument(QStringLiteral("StartPos %1 lies beyond the end of \"%2\"").arg(startPos).arg(fileName));
        file->seek(startPos);
        // The piece is the least of Count, the bytes left and MaxChunkSize: for a 1000-byte file,
        // StartPos 900 and Count 500, it is at most 100 bytes.
        const QByteArray piece = file->read(std::min({count, size - startPos, MaxChunkSize}));
        const qint64 next = qint64(startPos) + piece.size();
        call.Results().WriteBinary(QStringLiteral("Result"), piece);
        // A next position at or past the end is answered as 0, marking that this piece reached the
        // end of the file.
        call.Results().WriteInteger(QStringLiteral("StartPos"), next >= size ? 0 : qint32(next));
    });
}
