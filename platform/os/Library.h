#pragma once

#include <QString>
#include <memory>

// A loaded shared library, unloaded when the object ends. A bare file name is
// looked for in the program folder first, then by the system's search (on
// Windows the system folders only, never the current folder or PATH).
class TLibrary
{
public:
    TLibrary() = default;
    ~TLibrary();
    TLibrary(const TLibrary&) = delete;
    TLibrary& operator=(const TLibrary&) = delete;
    TLibrary(TLibrary&& other) noexcept;
    TLibrary& operator=(TLibrary&& other) noexcept;

    bool Load(const QString& fileName);
    void Unload();
    bool IsLoaded() const { return FHandle != nullptr; }
    void* Symbol(const char* name) const;
    QString ErrorText() const { return FError; }

private:
    void* FHandle = nullptr;
    QString FError;
};
