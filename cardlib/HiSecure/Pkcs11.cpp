/*
 * Translates PKCS#11 return values into card library results; the PIN, initialisation and session
 * failures get their own codes.
 */
#include "cardlib/HiSecure/Pkcs11.h"

#include "cardlib/HiSecure/HiSecure.h"

int32_t ResultOf(CK_RV rv)
{
    switch (rv) {
    case CKR_OK:
        return HS_OK;
    case CKR_PIN_INCORRECT:
        return HS_PIN_INCORRECT;
    case CKR_PIN_LEN_RANGE:
        return HS_PIN_LEN_RANGE;
    case CKR_PIN_LOCKED:
        return HS_PIN_LOCKED;
    case CKR_CRYPTOKI_NOT_INITIALIZED:
        return HS_ERR_NOT_INITIALIZED;
    case CKR_SESSION_HANDLE_INVALID:
    case CKR_SESSION_CLOSED:
        return HS_ERR_NO_SESSION;
    // CKR_DEVICE_ERROR (0x30), for one, answers 0xDB000030.
    default:
        // Keeps the module's own code readable in the result.
        return rv <= 0xFFFFFF ? int32_t(uint32_t(HS_ERR_PKCS11) | uint32_t(rv)) : HS_ERR_PKCS11_VENDOR;
    }
}
