#include "platform/os/InstanceGuard.h"

#include "platform/os/ActivationChannel.h"
#include "platform/os/OsLog.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// A file descriptor closed when its owner ends.
class TFd
{
public:
    TFd() = default;
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    int Release() { return std::exchange(FFd, -1); }
    void Reset(int fd) { TFd old(std::exchange(FFd, fd)); }

private:
    int FFd = -1;
};

bool IsPrivateFolder(const QByteArray& path)
{
    struct stat st
    {
    };
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// The folder of our own in the user's cache folder: inside the user's home,
// where no other user can make it first (a shared folder such as /tmp would
// let anyone claim the name and keep the program from ever starting).
QString OwnFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/velmora");
}

bool HasRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && IsPrivateFolder(runtime);
}

// The user's runtime folder, which the system makes private to the user and
// empties at logout; without one, the private folder of our own. Empty when
// neither is private to the user.
QString RuntimeFolder()
{
    if (HasRuntimeFolder())
        return qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString own = OwnFolder();
    if (own.isEmpty())
        return QString();
    QDir().mkpath(QFileInfo(own).path());
    const QByteArray path = QFile::encodeName(own);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // Someone else's folder (or a link) in its place is not ours to use.
    return IsPrivateFolder(path) ? own : QString();
}

// The login session: the system's session identifier, else the display.
QString SessionName()
{
    QString session = qEnvironmentVariable("XDG_SESSION_ID");
    if (session.isEmpty())
        session = qEnvironmentVariable("DISPLAY");
    return session.isEmpty() ? QStringLiteral("nosession") : session;
}

// File names for an instance: every character outside [A-Za-z0-9._~-] is
// percent-encoded, so different names never share a file. Our own folder is
// in the home, which machines may share (over NFS, say), where the same
// session name on two machines would be one lock: there the machine's name
// is part of it too.
QString FileStem(const QString& instanceName)
{
    QString session = SessionName();
    if (!HasRuntimeFolder())
        session = QSysInfo::machineHostName() + u'-' + session;
    return QStringLiteral("velmora-%1-%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(instanceName)),
             QString::fromLatin1(QUrl::toPercentEncoding(session)));
}

QString PathIn(const QString& folder, const QString& fileName)
{
    return folder.isEmpty() ? QString() : folder + u'/' + fileName;
}

bool WaitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, int(qMin<qint64>(deadline.remainingTime(), 60000)));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

struct TInstanceGuard::TImpl
{
    TFd LockFd;
    std::unique_ptr<QLocalServer> Server;
};

TInstanceGuard::TInstanceGuard(const QString& instanceName, QObject* parent)
    : QObject(parent), FName(instanceName), FImpl(std::make_unique<TImpl>())
{}

TInstanceGuard::~TInstanceGuard()
{
    // The socket file goes with the server; the lock file stays, since
    // removing a file another copy may be opening would let two hold "the" lock.
    FImpl->Server.reset();
}

QString TInstanceGuard::LockPath(const QString& instanceName)
{
    return PathIn(RuntimeFolder(), FileStem(instanceName) + QStringLiteral(".lock"));
}

QString TInstanceGuard::SocketName(const QString& instanceName)
{
    const QString folder = RuntimeFolder();
    QString path = PathIn(folder, FileStem(instanceName) + QStringLiteral(".sock"));
    // A local socket's path is limited (108 bytes with its terminator); a long
    // name is replaced by its digest.
    if (QFile::encodeName(path).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        const QByteArray digest = QCryptographicHash::hash(FileStem(instanceName).toUtf8(), QCryptographicHash::Sha256);
        path = PathIn(folder, QStringLiteral("velmora-%1.sock").arg(QString::fromLatin1(digest.toHex().left(32))));
    }
    return path;
}

bool TInstanceGuard::TryAcquire()
{
    FError.clear();
    const QString lockPath = LockPath(FName);
    if (lockPath.isEmpty()) {
        FError = QStringLiteral("no folder private to this user for the lock (%1)").arg(OwnFolder());
        qCDebug(lcOs) << "instance guard:" << FError;
        return false;
    }
    // Not inherited by the programs we start: a client left running must not
    // keep the lock after we end.
    TFd fd(::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.Get() < 0) {
        FError = QStringLiteral("cannot open %1: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
        qCDebug(lcOs) << "instance guard:" << FError;
        return false;
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        qCDebug(lcOs) << "instance guard: held by another copy:" << lockPath;
        return false;
    }
    FImpl->LockFd.Reset(fd.Release());

    // The activation channel is a convenience: without it this copy still runs.
    FImpl->Server = ListenForActivation(SocketName(FName), this, [this] { emit ActivationRequested(); });
    return true;
}

bool TInstanceGuard::RequestActivation(int timeoutMs)
{
    // Plain socket calls: a second copy asks before (or without) any event
    // loop, and must not hang on a holder that does not answer.
    const QByteArray path = QFile::encodeName(SocketName(FName));
    sockaddr_un address{};
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    // A local connect completes or fails at once (no listener, or a full backlog).
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    qsizetype sent = 0;
    while (sent < kActivationRequest.size()) {
        if (!WaitFor(fd.Get(), POLLOUT, deadline))
            return false;
        const ssize_t n =
            ::send(fd.Get(), kActivationRequest.data() + sent, size_t(kActivationRequest.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        sent += qMax<ssize_t>(n, 0);
    }
    QByteArray answer;
    while (answer.size() < kActivationAnswer.size()) {
        if (!WaitFor(fd.Get(), POLLIN, deadline))
            return false;
        char buffer[16];
        const ssize_t n = ::recv(fd.Get(), buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        answer.append(buffer, qMax<ssize_t>(n, 0));
    }
    return answer.startsWith(kActivationAnswer);
}
