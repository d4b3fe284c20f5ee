/*
 * Turns a Windows error code into the system's message text, or into a numbered fallback when the
 * system has none.
 */
#include "platform/os/win32/WinHandle.h"

QString WinErrorText(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Trimming drops the surrounding whitespace, such as a closing line break.
    const QString result =
        n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("system error %1").arg(code);
    if (text)
        ::LocalFree(text);
    return result;
}
