#include "platform/os/FileVersionInfo.h"

#include <QDir>
#include <vector>
#include <windows.h>

std::optional<TFileVersion> ReadFileVersion(const QString& fileName)
{
    // The system's version API, as every Windows program reads file versions;
    // it opens the file as data, so a library is never run for it.
    const std::wstring native = QDir::toNativeSeparators(fileName).toStdWString();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(native.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<char> data(size);
    if (!::GetFileVersionInfoW(native.c_str(), 0, size, data.data()))
        return std::nullopt;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != 0xFEEF04BDu)
        return std::nullopt;
    return TFileVersion{quint16(info->dwFileVersionMS >> 16), quint16(info->dwFileVersionMS),
                        quint16(info->dwFileVersionLS >> 16), quint16(info->dwFileVersionLS)};
}
