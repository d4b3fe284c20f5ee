#pragma once

#include <QString>
#include <windows.h>

#include <memory>
#include <type_traits>

// A kernel handle closed when its owner ends.
struct TWinHandleCloser
{
    void operator()(HANDLE handle) const
    {
        if (handle && handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
};
using TWinHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, TWinHandleCloser>;

// Text for a Windows error code, from the system's message table.
QString WinErrorText(DWORD code);
