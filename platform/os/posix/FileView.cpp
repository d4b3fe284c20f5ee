/*
 * Maps an open file read-only for the view's lifetime; on failure the data stays null and the
 * reason is kept as text.
 */
#include "platform/os/FileView.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>

TFileView::TFileView(int descriptor, qint64 size) : FSize(size)
{
    // A size of zero or less skips the call and reports nothing to map.
    void* data = size > 0 ? ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, descriptor, 0) : MAP_FAILED;
    if (data == MAP_FAILED)
        FError = size > 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("nothing to map");
    else
        FData = static_cast<const char*>(data);
}

TFileView::~TFileView()
{
    // Only a successful map is undone.
    if (FData)
        ::munmap(const_cast<char*>(FData), size_t(FSize));
}
