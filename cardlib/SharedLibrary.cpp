/*
 * Loads, queries and unloads a shared library through dlopen, trying a bare file name in the
 * running program's folder before the system's search.
 */
#include "cardlib/SharedLibrary.h"

#include <climits>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of the running program, from the link the kernel keeps to its
// image; empty when it cannot be read.
std::string ProgramFolder()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the returned length bounds the text.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string file(path, size_t(length));
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

bool FileExists(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0;
}

} // namespace

TSharedLibrary::~TSharedLibrary()
{
    Unload();
}

bool TSharedLibrary::Load(const std::string& fileName)
{
    // A second Load first closes the handle it already holds.
    Unload();
    if (fileName.empty())
        return false;
    if (fileName.find('/') == std::string::npos) {
        const std::string folder = ProgramFolder();
        const std::string local = folder + '/' + fileName;
        // When that file fails to load, the bare name still goes through dlopen's own search
        // below.
        if (!folder.empty() && FileExists(local))
            FHandle = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (FHandle)
            return true;
    }
    // With RTLD_NOW, undefined symbols fail the load itself rather than a later call.
    FHandle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    return FHandle != nullptr;
}

void TSharedLibrary::Unload()
{
    if (FHandle) {
        dlclose(FHandle);
        FHandle = nullptr;
    }
}

void* TSharedLibrary::Symbol(const char* name) const
{
    return FHandle ? dlsym(FHandle, name) : nullptr;
}
