#include "platform/os/Process.h"
#include "platform/os/win32/WinHandle.h"

#include <QDir>
#include <vector>

QString ProgramPath()
{
    // The module file of the running image; the buffer grows until the path fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return QString();
        if (n < buffer.size())
            return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), int(n)));
        buffer.resize(buffer.size() * 2);
    }
}

QString WinErrorText(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString result =
        n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("system error %1").arg(code);
    if (text)
        ::LocalFree(text);
    return result;
}
