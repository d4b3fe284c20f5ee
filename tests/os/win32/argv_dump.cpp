// Test helper for the Windows build: writes its arguments after the first to
// the file named by the first, UTF-8, each followed by a NUL byte. The wide
// command line is split by the system's own rules, as a program receives it.
#include <cstdio>
#include <string>
#include <windows.h>

#include <shellapi.h>

namespace {

std::string Utf8(const wchar_t* text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size_t(size - 1) : 0, '\0');
    if (size > 1)
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc < 2)
        return 2;
    const std::wstring target = argv[1];
    const std::wstring temporary = target + L".part";
    FILE* out = _wfopen(temporary.c_str(), L"wb");
    if (!out)
        return 1;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = Utf8(argv[i]);
        std::fwrite(argument.data(), 1, argument.size(), out);
        std::fputc('\0', out);
    }
    ::LocalFree(argv);
    if (std::fclose(out) != 0)
        return 1;
    return ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
