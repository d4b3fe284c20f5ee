#include "platform/os/Process.h"

#include "platform/os/OsBackend.h"

#include <QFile>
#include <cerrno>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The child is not waited for by its starter, but someone must collect its
// exit status or it stays a zombie: a small detached thread does, per child.
void ReapWhenDone(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

class TSpawnFileActions
{
public:
    TSpawnFileActions() : FReady(::posix_spawn_file_actions_init(&FActions) == 0) {}
    ~TSpawnFileActions()
    {
        if (FReady)
            ::posix_spawn_file_actions_destroy(&FActions);
    }
    TSpawnFileActions(const TSpawnFileActions&) = delete;
    TSpawnFileActions& operator=(const TSpawnFileActions&) = delete;
    bool Ready() const { return FReady; }
    posix_spawn_file_actions_t* Get() { return &FActions; }

private:
    posix_spawn_file_actions_t FActions{};
    bool FReady;
};

} // namespace

bool OsBackend::IsExecutableFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    return ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(native.constData(), X_OK) == 0;
}

bool OsBackend::SearchesBeyondProgramFolder()
{
    return true;
}

void RestrictLibrarySearch() {}

bool ShellExecuteFile(const QString& file, const QString& parameters)
{
    if (file.isEmpty())
        return false;
    const QString program = ResolveProgram(file);
    if (program.isEmpty())
        return false;

    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : SplitCommandLine(parameters))
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The child gets standard input, output and error only: no socket, lock or
    // file that this process holds may live on in a program it starts.
    TSpawnFileActions actions;
    if (!actions.Ready() || ::posix_spawn_file_actions_addclosefrom_np(actions.Get(), STDERR_FILENO + 1) != 0)
        return false;
    // The C library reports a failed exec from posix_spawn itself (the child
    // is started with vfork semantics), so success here means the program runs.
    pid_t pid = 0;
    if (::posix_spawn(&pid, storage.front().constData(), actions.Get(), nullptr, argv.data(), environ) != 0)
        return false;
    ReapWhenDone(pid);
    return true;
}
