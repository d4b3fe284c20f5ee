#include "platform/os/InstanceGuard.h"

#include "platform/os/ActivationChannel.h"
#include "platform/os/OsLog.h"
#include "platform/os/win32/WinHandle.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace {

// A name the system takes as one object name: no backslash, and different
// instance names never meet.
QString Escaped(QString name)
{
    return name.replace(u'%', QStringLiteral("%25")).replace(u'\\', QStringLiteral("%5C"));
}

// Pipe names are machine-wide, unlike the session's "Local\" objects: the
// user and the login session go into the name.
QString SessionTag()
{
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    return QStringLiteral("%1-%2").arg(Escaped(qEnvironmentVariable("USERNAME"))).arg(session);
}

struct TWindowSearch
{
    DWORD ProcessId = 0;
    HWND Found = nullptr;
};

// The first visible top-level window of the process, in the screen's
// stacking order (the one the user saw last).
BOOL CALLBACK FindProcessWindow(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<TWindowSearch*>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->ProcessId || !::IsWindowVisible(window) || ::GetWindow(window, GW_OWNER))
        return TRUE;
    search->Found = window;
    return FALSE;
}

// Brings the running copy's window (or its open modal pop-up) forward. The
// starting copy is the foreground program, so the system lets it hand the
// foreground on.
void ActivateProcessWindow(DWORD processId)
{
    TWindowSearch search{processId, nullptr};
    ::EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.Found) {
        qCDebug(lcOs) << "instance guard: no window of process" << processId;
        return;
    }
    if (::IsIconic(search.Found))
        ::ShowWindow(search.Found, SW_RESTORE);
    ::SetForegroundWindow(::GetLastActivePopup(search.Found));
}

} // namespace

struct TInstanceGuard::TImpl
{
    TWinHandle Mutex;
    std::unique_ptr<QLocalServer> Server;
};

TInstanceGuard::TInstanceGuard(const QString& instanceName, QObject* parent)
    : QObject(parent), FName(instanceName), FImpl(std::make_unique<TImpl>())
{}

TInstanceGuard::~TInstanceGuard()
{
    FImpl->Server.reset();
}

QString TInstanceGuard::LockPath(const QString& instanceName)
{
    return QStringLiteral("Local\\") + Escaped(instanceName);
}

QString TInstanceGuard::SocketName(const QString& instanceName)
{
    return QStringLiteral("velmora-%1-%2").arg(Escaped(instanceName), SessionTag());
}

bool TInstanceGuard::TryAcquire()
{
    FError.clear();
    // Not inheritable (no security attributes): a client we start must not
    // keep the name after we end. The system frees it with our process.
    const std::wstring name = LockPath(FName).toStdWString();
    TWinHandle mutex(::CreateMutexW(nullptr, FALSE, name.c_str()));
    const DWORD code = ::GetLastError();
    if (!mutex) {
        // Another user's object of that name in our session is not ours to share.
        FError = QStringLiteral("cannot create %1: %2").arg(LockPath(FName), WinErrorText(code));
        qCDebug(lcOs) << "instance guard:" << FError;
        return false;
    }
    if (code == ERROR_ALREADY_EXISTS) {
        qCDebug(lcOs) << "instance guard: held by another copy:" << LockPath(FName);
        return false;
    }
    FImpl->Mutex = std::move(mutex);

    // The activation channel is a convenience: without it this copy still runs.
    FImpl->Server = ListenForActivation(SocketName(FName), this, [this] { emit ActivationRequested(); });
    return true;
}

bool TInstanceGuard::RequestActivation(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(SocketName(FName));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    // The pipe names the process at its other end: that copy may take the
    // foreground from us, and its window is the one to bring forward.
    ULONG holder = 0;
    const auto pipe = reinterpret_cast<HANDLE>(socket.socketDescriptor());
    if (::GetNamedPipeServerProcessId(pipe, &holder))
        ::AllowSetForegroundWindow(holder);
    socket.write(kActivationRequest);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray answer;
    while (answer.size() < kActivationAnswer.size() && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += socket.readAll();
    }
    if (!answer.startsWith(kActivationAnswer))
        return false;
    if (holder)
        ActivateProcessWindow(holder);
    return true;
}
