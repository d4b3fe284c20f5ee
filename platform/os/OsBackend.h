#pragma once

#include <QString>

// What each backend folder provides to the shared code of this layer; not for
// use outside platform/os.
namespace OsBackend {

// A loaded library's handle, or null with the system's reason in error.
void* OpenLibrary(const QString& path, QString& error);
void CloseLibrary(void* handle);
void* LibrarySymbol(void* handle, const char* name);

// A regular file this user may run.
bool IsExecutableFile(const QString& path);

// Whether a program named without a folder may come from the current folder
// or PATH too, not only from the program folder.
bool SearchesBeyondProgramFolder();

} // namespace OsBackend

// A program named without a folder is looked for in the program folder first,
// where the updates put the clients they fetch, then (where the backend allows
// it) in the current directory, then along PATH. On Windows only the program
// folder counts: a client planted in the working folder or along PATH would be
// handed the session. A name with a folder part is taken as it is. Empty when
// nothing runnable is found.
QString ResolveProgram(const QString& file);
