/*
 * Owns at most one library handle from OsBackend and releases it on Unload, before another Load,
 * and on destruction. Moving hands the handle and the last error text over and leaves the source
 * empty, so exactly one object closes each handle.
 */
#include "platform/os/Library.h"

#include "platform/os/OsBackend.h"
#include "platform/os/Process.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

TLibrary::~TLibrary()
{
    Unload();
}

// The moved-from object keeps a null handle, so its destructor closes nothing.
TLibrary::TLibrary(TLibrary&& other) noexcept
    : FHandle(std::exchange(other.FHandle, nullptr)), FError(std::move(other.FError))
{}

TLibrary& TLibrary::operator=(TLibrary&& other) noexcept
{
    // Without this check a self-move would unload the very handle it then tries to keep.
    if (this != &other) {
        Unload();
        FHandle = std::exchange(other.FHandle, nullptr);
        FError = std::move(other.FError);
    }
    return *this;
}

bool TLibrary::Load(const QString& fileName)
{
    // The old library goes first, even when the new load fails.
    Unload();
    FError.clear();
    if (fileName.isEmpty()) {
        FError = QStringLiteral("no library named");
        return false;
    }
    // A bare name is looked for beside the program first, as the system loader
    // of the workstation does; then the system's own search.
    QStringList candidates;
    // A bare name has no folder part: "a.dll" is bare, "lib/a.dll" is not.
    if (QFileInfo(fileName).fileName() == fileName) {
        const QString local = QDir(ProgramFolder()).filePath(fileName);
        if (QFileInfo::exists(local))
            candidates << local;
    }
    // The name as given always comes last and is left to the system's own search.
    candidates << fileName;
    for (const QString& candidate : candidates) {
        // Each attempt overwrites FError, so after a failure it holds the reason of the last
        // attempt.
        FHandle = OsBackend::OpenLibrary(candidate, FError);
        if (FHandle)
            return true;
    }
    return false;
}

void TLibrary::Unload()
{
    // The member is nulled before the close, so the object never holds a closed handle.
    if (FHandle)
        OsBackend::CloseLibrary(std::exchange(FHandle, nullptr));
}

void* TLibrary::Symbol(const char* name) const
{
    // Null when nothing is loaded, as for a symbol that is not found.
    return FHandle ? OsBackend::LibrarySymbol(FHandle, name) : nullptr;
}
