#include "platform/os/FileView.h"

#include "platform/os/win32/WinHandle.h"

#include <io.h>

TFileView::TFileView(int descriptor, qint64 size) : FSize(size)
{
    // The descriptor's own handle, still owned by the descriptor.
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    if (size <= 0 || file == INVALID_HANDLE_VALUE) {
        FError = size > 0 ? QStringLiteral("not an open file") : QStringLiteral("nothing to map");
        return;
    }
    // The view keeps the mapping alive by itself; its handle may go at once.
    const TWinHandle mapping(::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) {
        FError = WinErrorText(::GetLastError());
        return;
    }
    FData = static_cast<const char*>(::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, SIZE_T(size)));
    if (!FData)
        FError = WinErrorText(::GetLastError());
}

TFileView::~TFileView()
{
    if (FData)
        ::UnmapViewOfFile(FData);
}
