#pragma once

/*
 * The card library's interface: plain C functions over a PKCS#11 module.
 * Results are signed 32-bit; 0 is success. The codes are listed in
 * cardlib/README.md. Buffers are never written past the length given; a
 * value that does not fit answers HS_ERR_BUFFER_TOO_SMALL.
 */

#include <stdint.h>

#ifndef HISECURE_API
#define HISECURE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's context, filled by InitLibrary and handed to every card call.
   Its callers never look inside. */
typedef struct PKCS11
{
    void* module;
    void* slot;
    void* token;
} PKCS11;

/* Broken-down time, laid out as the C library's struct tm (nine ints). */
typedef struct HiSecureTime
{
    int32_t tm_sec;
    int32_t tm_min;
    int32_t tm_hour;
    int32_t tm_mday; /* 1-31 */
    int32_t tm_mon;  /* 0-11 */
    int32_t tm_year; /* years since 1900 */
    int32_t tm_wday;
    int32_t tm_yday;
    int32_t tm_isdst;
} HiSecureTime;

/* Result codes. */
#define HS_OK 0
#define HS_PIN_INCORRECT ((int32_t)0xDA0000A0)
#define HS_PIN_LEN_RANGE ((int32_t)0xDA0000A2)
#define HS_PIN_LOCKED ((int32_t)0xDA0000A4)
#define HS_ERR_ARGUMENTS ((int32_t)0xDA000001)
#define HS_ERR_NOT_INITIALIZED ((int32_t)0xDA000002)
#define HS_ERR_MODULE ((int32_t)0xDA000003)
#define HS_ERR_BUFFER_TOO_SMALL ((int32_t)0xDA000004)
#define HS_ERR_NO_SESSION ((int32_t)0xDA000005)
#define HS_ERR_NOT_FOUND ((int32_t)0xDA000006)
#define HS_ERR_CERTIFICATE ((int32_t)0xDA000007)
#define HS_ERR_NOT_SUPPORTED ((int32_t)0xDA000008)
#define HS_ERR_RANGE ((int32_t)0xDA000009)
/* Any other PKCS#11 failure: HS_ERR_PKCS11 plus the module's CK_RV (CK_RVs
   above 0xFFFFFF, the vendor-defined ones, all answer HS_ERR_PKCS11_VENDOR). */
#define HS_ERR_PKCS11 ((int32_t)0xDB000000)
#define HS_ERR_PKCS11_VENDOR ((int32_t)0xDBFFFFFF)

/* Status words (ISO/IEC 7816-4 SW1 SW2) LoginToken answers through its last argument. */
#define HS_SW_OK 0x9000u
#define HS_SW_PIN_TWO_LEFT 0x63C2u
#define HS_SW_PIN_ONE_LEFT 0x63C1u
#define HS_SW_PIN_WRONG 0x63C0u
#define HS_SW_WRONG_LENGTH 0x6700u
#define HS_SW_PIN_BLOCKED 0x6983u
#define HS_SW_UNKNOWN 0x6F00u

/* GetSubjectDN formats. */
#define HS_DN_UTF8 1

HISECURE_API int32_t InitLibrary(const char* moduleFile, PKCS11* context);
HISECURE_API int32_t CloseLibrary(PKCS11* context);
HISECURE_API int32_t GetSlotID(PKCS11* context, uint32_t* slotIds, uint32_t* count);
HISECURE_API int32_t IsTokenPresent(PKCS11* context, uint32_t slotId);
HISECURE_API int32_t LoginToken(PKCS11* context, uint32_t slotId, const char* pin, uint32_t* statusWord);
HISECURE_API int32_t LogoutToken(PKCS11* context);
HISECURE_API int32_t GetSignatureCert(PKCS11* context, void** cert);
HISECURE_API int32_t GetCertSerialNumber(void* cert, uint8_t* buffer, uint32_t* length);
HISECURE_API int32_t DER2Cert(const uint8_t* der, uint32_t derLength, void** cert);
HISECURE_API int32_t Cert2DER(void* cert, uint8_t* buffer, uint32_t* length);
/* A subject longer than the buffer is cut to fit, before a whole character. */
HISECURE_API int32_t GetSubjectDN(void* cert, int32_t format, char* buffer, uint32_t* length);
HISECURE_API int32_t GetCert(PKCS11* context, uint32_t index, void** cert);
HISECURE_API int32_t FreeCert(void* cert);
HISECURE_API int32_t GetSubjectTypeOID(void* cert, char* buffer, uint32_t* length);
HISECURE_API int32_t GetTailOfCitizenID(void* cert, char* buffer, uint32_t* length);
HISECURE_API int32_t GetUniformOrganizationID(void* cert, char* buffer, uint32_t* length);
HISECURE_API int32_t GetEntityOID(void* cert, char* buffer, uint32_t* length);
HISECURE_API int32_t GetNotBefore(void* cert, HiSecureTime* time);
HISECURE_API int32_t GetNotAfter(void* cert, HiSecureTime* time);
HISECURE_API int32_t BasicSign(PKCS11* context, void* key, const uint8_t* data, uint32_t dataLength, uint8_t* signature,
                               uint32_t* signatureLength);
HISECURE_API int32_t BasicVerify(void* cert, const uint8_t* data, uint32_t dataLength, const uint8_t* signature,
                                 uint32_t signatureLength);
HISECURE_API int32_t GetCertPublicKey(void* cert, void** key);
HISECURE_API int32_t FreeKey(void* key);
HISECURE_API int32_t GetSignatureKey(PKCS11* context, void** key);
HISECURE_API int32_t OCSPCheckCert(void* cert, void* issuer, const char* responderUrl, int32_t* status);

#ifdef __cplusplus
}
#endif
