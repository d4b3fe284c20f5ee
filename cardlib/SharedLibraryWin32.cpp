#include "cardlib/SharedLibrary.h"

#include <windows.h>

namespace {

std::wstring Wide(const std::string& utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

} // namespace

TSharedLibrary::~TSharedLibrary()
{
    Unload();
}

// The system loader's own search already looks in the host program's folder
// first, which is the rule this class keeps everywhere.
bool TSharedLibrary::Load(const std::string& fileName)
{
    Unload();
    const std::wstring wide = Wide(fileName);
    if (wide.empty())
        return false;
    FHandle = reinterpret_cast<void*>(LoadLibraryW(wide.c_str()));
    return FHandle != nullptr;
}

void TSharedLibrary::Unload()
{
    if (FHandle) {
        FreeLibrary(static_cast<HMODULE>(FHandle));
        FHandle = nullptr;
    }
}

void* TSharedLibrary::Symbol(const char* name) const
{
    return FHandle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(FHandle), name)) : nullptr;
}
