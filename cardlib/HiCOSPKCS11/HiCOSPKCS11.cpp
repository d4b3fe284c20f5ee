// A PKCS#11 module that hands every call to the real module named by
// VELMORA_PKCS11_MODULE (a file name or path), so the card library can keep
// loading its module by the one file name it knows.

#include "cardlib/SharedLibrary.h"

#include <cstdlib>
#include <mutex>
#include <p11-kit/pkcs11.h>

#ifndef VELMORA_DEFAULT_PKCS11_MODULE
#define VELMORA_DEFAULT_PKCS11_MODULE "opensc-pkcs11.so"
#endif

namespace {

// Loaded on first use and kept until this module is unloaded.
struct TTarget
{
    std::mutex Lock;
    TSharedLibrary Library;
    CK_FUNCTION_LIST* List = nullptr;
};

TTarget& Target()
{
    static TTarget target;
    return target;
}

std::string TargetFile()
{
    const char* named = std::getenv("VELMORA_PKCS11_MODULE");
    return named && *named ? named : VELMORA_DEFAULT_PKCS11_MODULE;
}

} // namespace

extern "C" VELMORA_EXPORT CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list)
{
    if (!list)
        return CKR_ARGUMENTS_BAD;
    TTarget& target = Target();
    std::lock_guard guard(target.Lock);
    if (!target.List) {
        if (!target.Library.IsLoaded() && !target.Library.Load(TargetFile()))
            return CKR_GENERAL_ERROR;
        auto getFunctionList = reinterpret_cast<CK_C_GetFunctionList>(target.Library.Symbol("C_GetFunctionList"));
        if (!getFunctionList)
            return CKR_GENERAL_ERROR;
        const CK_RV rv = getFunctionList(&target.List);
        if (rv != CKR_OK)
            return rv;
    }
    // The real module's own table: every later call goes straight to it.
    *list = target.List;
    return CKR_OK;
}
