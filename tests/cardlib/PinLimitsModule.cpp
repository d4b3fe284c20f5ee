// A PKCS#11 module for tests that hands every call to the module named by
// VELMORA_PIN_LIMITS_TARGET, except that the token reports the PIN length
// limits given in VELMORA_PIN_LIMITS as "min,max", as some modules do (a
// maximum of 0, a minimum above the maximum). SoftHSM2 cannot be told to.

#include "platform/os/Library.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <p11-kit/pkcs11.h>

namespace {

TLibrary Target;
CK_FUNCTION_LIST* TargetList = nullptr;
CK_FUNCTION_LIST Patched{};

CK_RV GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info)
{
    const CK_RV rv = TargetList->C_GetTokenInfo(slot, info);
    const QList<QByteArray> limits = qgetenv("VELMORA_PIN_LIMITS").split(',');
    if (rv == CKR_OK && limits.size() == 2) {
        info->ulMinPinLen = limits[0].toULong();
        info->ulMaxPinLen = limits[1].toULong();
    }
    return rv;
}

} // namespace

extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list)
{
    if (!list)
        return CKR_ARGUMENTS_BAD;
    if (!TargetList) {
        if (!Target.Load(QFile::decodeName(qgetenv("VELMORA_PIN_LIMITS_TARGET"))))
            return CKR_GENERAL_ERROR;
        auto get = reinterpret_cast<CK_C_GetFunctionList>(Target.Symbol("C_GetFunctionList"));
        if (!get || get(&TargetList) != CKR_OK)
            return CKR_GENERAL_ERROR;
        Patched = *TargetList;
        Patched.C_GetTokenInfo = GetTokenInfo;
    }
    *list = &Patched;
    return CKR_OK;
}
