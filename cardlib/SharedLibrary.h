#pragma once

#include <string>

// A loaded shared library, unloaded when the object ends. The card modules
// live in other programs' processes, so this layer needs nothing but the C
// run-time: no toolkit is loaded into a host that did not ask for it. A bare
// file name is looked for in the host program's folder first, then by the
// system's search (on Windows: the system folder only, never the current
// folder or PATH; a module is loaded by its full path).
class TSharedLibrary
{
public:
    TSharedLibrary() = default;
    ~TSharedLibrary();
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    bool Load(const std::string& fileName);
    void Unload();
    bool IsLoaded() const { return FHandle != nullptr; }
    void* Symbol(const char* name) const;

private:
    void* FHandle = nullptr;
};
