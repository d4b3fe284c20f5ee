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

// The folder of the host program's file, with its trailing separator; empty
// when it cannot be read.
std::wstring ProgramFolder()
{
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring SystemFolder()
{
    wchar_t path[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(path, length) + L'\\';
}

std::wstring FullPath(const std::wstring& path)
{
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return {};
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return {};
    full.resize(written);
    return full;
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Never the system's full search for a name: a module planted in the current
// folder or in a folder along PATH would be loaded into the process that
// takes the PIN. A bare name is the host program's folder's file, else the
// system folder's (where card software installs its modules); its own
// dependencies are looked for beside it and in the system's folders only.
HMODULE LoadByPath(const std::wstring& path)
{
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const HMODULE module =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    SetErrorMode(oldMode);
    return module;
}

} // namespace

TSharedLibrary::~TSharedLibrary()
{
    Unload();
}

bool TSharedLibrary::Load(const std::string& fileName)
{
    Unload();
    const std::wstring wide = Wide(fileName);
    if (wide.empty())
        return false;
    if (wide.find_first_of(L"\\/:") != std::wstring::npos) {
        const std::wstring full = FullPath(wide);
        FHandle = full.empty() ? nullptr : reinterpret_cast<void*>(LoadByPath(full));
        return FHandle != nullptr;
    }
    for (const std::wstring& folder : {ProgramFolder(), SystemFolder()}) {
        if (folder.empty() || !IsFile(folder + wide))
            continue;
        FHandle = reinterpret_cast<void*>(LoadByPath(folder + wide));
        if (FHandle)
            return true;
    }
    return false;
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
