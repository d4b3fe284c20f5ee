#include "platform/os/InstanceGuard.h"

#include "platform/os/ActivationChannel.h"
#include "platform/os/OsLog.h"
#include "platform/os/win32/UserIdentity.h"
#include "platform/os/win32/WinHandle.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <sddl.h>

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

std::wstring PipePath(const QString& socketName)
{
    return L"\\\\.\\pipe\\" + socketName.toStdWString();
}

// The pipe's first instance, made before the channel's own: it gives the pipe
// an access list for this user alone, and fails when the name is already a
// pipe (another user or service that made it first would otherwise receive
// the requests, and with them the foreground right). Null then, the reason
// logged. The channel's instances join it, with its settings.
TWinHandle ReservePipe(const QString& socketName)
{
    const std::wstring user = CurrentUserSid();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring sddl = L"D:P(A;;GA;;;" + user + L")";
    if (user.empty() ||
        !::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        qCDebug(lcOs) << "instance guard: no access list for the pipe:" << WinErrorText(::GetLastError());
        return {};
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    TWinHandle pipe(::CreateNamedPipeW(
        PipePath(socketName).c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 3000, 3000, 0, &attributes));
    const DWORD code = ::GetLastError();
    ::LocalFree(descriptor);
    if (!pipe || pipe.get() == INVALID_HANDLE_VALUE) {
        qCDebug(lcOs) << "instance guard: the activation pipe is taken:" << WinErrorText(code);
        return {};
    }
    return pipe;
}

// One overlapped read or write on the pipe, within the deadline.
bool PipeIo(HANDLE pipe, bool write, char* data, DWORD size, DWORD& done, const QDeadlineTimer& deadline)
{
    TWinHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    const BOOL started = write ? ::WriteFile(pipe, data, size, nullptr, &overlapped)
                               : ::ReadFile(pipe, data, size, nullptr, &overlapped);
    if (!started && ::GetLastError() != ERROR_IO_PENDING)
        return false;
    if (::WaitForSingleObject(event.get(), DWORD(std::max<qint64>(deadline.remainingTime(), 0))) != WAIT_OBJECT_0) {
        ::CancelIo(pipe);
        ::GetOverlappedResult(pipe, &overlapped, &done, TRUE);
        return false;
    }
    return ::GetOverlappedResult(pipe, &overlapped, &done, FALSE) && done > 0;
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
    // The reserved instance goes once the channel's own are there; they keep
    // the pipe, and its access list, until the channel closes.
    const TWinHandle reserved = ReservePipe(SocketName(FName));
    if (reserved)
        FImpl->Server = ListenForActivation(SocketName(FName), this, [this] { emit ActivationRequested(); });
    return true;
}

bool TInstanceGuard::RequestActivation(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const std::wstring path = PipePath(SocketName(FName));
    // Identification only: whoever holds the pipe may learn who we are, but
    // never act as us.
    TWinHandle pipe;
    for (;;) {
        pipe.reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe.get() != INVALID_HANDLE_VALUE)
            break;
        pipe.release();
        if (::GetLastError() != ERROR_PIPE_BUSY || deadline.hasExpired())
            return false;
        ::WaitNamedPipeW(path.c_str(), DWORD(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
    }
    // The pipe names the process at its other end: only a copy of ours (this
    // user, this session) is told anything, may take the foreground from us,
    // and has its window brought forward.
    ULONG holder = 0;
    if (!::GetNamedPipeServerProcessId(pipe.get(), &holder) || !RunsAsUsInOurSession(holder)) {
        qCDebug(lcOs) << "instance guard: the activation pipe is held by a process not of this user and session";
        return false;
    }
    ::AllowSetForegroundWindow(holder);
    QByteArray request = kActivationRequest;
    DWORD done = 0;
    if (!PipeIo(pipe.get(), true, request.data(), DWORD(request.size()), done, deadline) ||
        done != DWORD(request.size()))
        return false;
    QByteArray answer;
    while (answer.size() < kActivationAnswer.size()) {
        char buffer[16];
        if (!PipeIo(pipe.get(), false, buffer, sizeof buffer, done, deadline))
            break;
        answer.append(buffer, qsizetype(done));
    }
    if (!answer.startsWith(kActivationAnswer))
        return false;
    ActivateProcessWindow(holder);
    return true;
}
