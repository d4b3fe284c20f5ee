#include "platform/os/Process.h"
#include "platform/os/OsBackend.h"

#include <QDir>
#include <QFileInfo>
#include <windows.h>

#include <shellapi.h>

bool OsBackend::IsExecutableFile(const QString& path)
{
    // The shell opens any file; a folder or a missing file it cannot.
    return QFileInfo(path).isFile();
}

bool OsBackend::SearchesBeyondProgramFolder()
{
    return false;
}

void RestrictLibrarySearch()
{
    // Libraries loaded by name from here on come from the program folder and
    // the system folder, never from the current folder or along PATH.
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    ::SetDllDirectoryW(L"");
}

bool ShellExecuteFile(const QString& file, const QString& parameters)
{
    // Resolved here, so the program folder comes first as on every system;
    // the shell itself would look in the current directory first.
    const QString program = ResolveProgram(file);
    if (program.isEmpty())
        return false;
    const std::wstring native = QDir::toNativeSeparators(QFileInfo(program).absoluteFilePath()).toStdWString();
    const std::wstring arguments = parameters.toStdWString();
    // The shell starts the program without handle inheritance, and our own
    // handles (the instance mutex, sockets, files) are not inheritable anyway.
    const auto rc = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, L"open", native.c_str(), arguments.empty() ? nullptr : arguments.c_str(), nullptr, SW_SHOWNORMAL));
    return rc > 32;
}
