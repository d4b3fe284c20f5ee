// The card library's exports. The context's three fields hold the loaded
// module (owned, freed by CloseLibrary), the slot of the open session and the
// session handle; a zeroed context is a closed one.

#include "cardlib/HiSecure/HiSecure.h"

#include "cardlib/HiSecure/CertReader.h"
#include "cardlib/HiSecure/Pkcs11Module.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

TPkcs11Module* ModuleOf(const PKCS11* context)
{
    return context ? static_cast<TPkcs11Module*>(context->module) : nullptr;
}

CK_SESSION_HANDLE SessionOf(const PKCS11* context)
{
    return CK_SESSION_HANDLE(reinterpret_cast<uintptr_t>(context->token));
}

void SetSession(PKCS11* context, CK_SLOT_ID slot, CK_SESSION_HANDLE session)
{
    context->slot = reinterpret_cast<void*>(uintptr_t(slot));
    context->token = reinterpret_cast<void*>(uintptr_t(session));
}

// Closing the application's only session also ends its login.
CK_RV CloseSession(PKCS11* context)
{
    const CK_SESSION_HANDLE session = SessionOf(context);
    SetSession(context, 0, CK_INVALID_HANDLE);
    if (session == CK_INVALID_HANDLE)
        return CKR_OK;
    TPkcs11Module& module = *ModuleOf(context);
    const CK_RV logout = module->C_Logout(session);
    const CK_RV close = module->C_CloseSession(session);
    return logout == CKR_OK || logout == CKR_USER_NOT_LOGGED_IN ? close : logout;
}

const TCertificate* CertOf(void* cert)
{
    return static_cast<const TCertificate*>(cert);
}

// Certificates leave the library as bare handles, freed by FreeCert.
void* HandleOf(std::unique_ptr<TCertificate> cert)
{
    return cert.release();
}

int32_t WriteBytes(const std::string& value, uint8_t* buffer, uint32_t* length)
{
    if (!buffer || !length)
        return HS_ERR_ARGUMENTS;
    if (uint64_t(value.size()) > *length) {
        *length = uint32_t(value.size());
        return HS_ERR_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, value.data(), value.size());
    *length = uint32_t(value.size());
    return HS_OK;
}

// Text with its terminating zero; the length that comes back leaves the zero out.
int32_t WriteText(const std::string& text, char* buffer, uint32_t* length)
{
    if (!buffer || !length)
        return HS_ERR_ARGUMENTS;
    if (uint64_t(text.size()) + 1 > *length) {
        *length = uint32_t(text.size() + 1);
        return HS_ERR_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *length = uint32_t(text.size());
    return HS_OK;
}

// As much of a UTF-8 text as fits with its terminating zero, cut before a
// character that would not fit whole.
int32_t WriteTextCut(const std::string& text, char* buffer, uint32_t* length)
{
    if (!buffer || !length)
        return HS_ERR_ARGUMENTS;
    if (*length == 0) {
        *length = uint32_t(text.size() + 1);
        return HS_ERR_BUFFER_TOO_SMALL;
    }
    size_t size = std::min<size_t>(text.size(), size_t(*length) - 1);
    // Continuation bytes (10xxxxxx) belong to the character before them.
    if (size < text.size()) {
        while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
            --size;
    }
    return WriteText(text.substr(0, size), buffer, length);
}

int32_t ReadAttribute(void* cert, const char* oid, char* buffer, uint32_t* length, bool absentIsEmpty)
{
    if (!cert)
        return HS_ERR_ARGUMENTS;
    std::string value;
    int32_t result = CertOf(cert)->DirectoryAttribute(oid, value);
    if (result == HS_ERR_NOT_FOUND && absentIsEmpty)
        result = HS_OK;
    return result == HS_OK ? WriteText(value, buffer, length) : result;
}

CK_RV TokenInfo(const PKCS11* context, CK_SLOT_ID slot, CK_TOKEN_INFO& info)
{
    return (*ModuleOf(context))->C_GetTokenInfo(slot, &info);
}

// The status word a wrong PIN reports, from the token's try-counter flags.
uint32_t WrongPinStatus(const PKCS11* context, CK_SLOT_ID slot)
{
    CK_TOKEN_INFO info{};
    if (TokenInfo(context, slot, info) != CKR_OK)
        return HS_SW_PIN_WRONG;
    if (info.flags & CKF_USER_PIN_FINAL_TRY)
        return HS_SW_PIN_ONE_LEFT;
    if (info.flags & CKF_USER_PIN_COUNT_LOW)
        return HS_SW_PIN_TWO_LEFT;
    return HS_SW_PIN_WRONG;
}

uint32_t StatusOf(int32_t result)
{
    switch (result) {
    case HS_OK:
        return HS_SW_OK;
    case HS_PIN_LOCKED:
        return HS_SW_PIN_BLOCKED;
    case HS_PIN_LEN_RANGE:
        return HS_SW_WRONG_LENGTH;
    default:
        return HS_SW_UNKNOWN;
    }
}

// A maximum of 0 is the module saying it does not know, and a minimum above
// the maximum is no range either: such limits are unknown, and the card
// itself judges the PIN.
bool PinLengthAllowed(size_t length, const CK_TOKEN_INFO& info)
{
    if (info.ulMaxPinLen == 0 || info.ulMinPinLen > info.ulMaxPinLen)
        return true;
    return length >= info.ulMinPinLen && length <= info.ulMaxPinLen;
}

int32_t Login(PKCS11* context, CK_SLOT_ID slot, const char* pin, uint32_t& status)
{
    TPkcs11Module& module = *ModuleOf(context);
    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    CK_RV rv = module->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session);
    if (rv != CKR_OK)
        return ResultOf(rv);
    SetSession(context, slot, session);
    if (!pin)
        return HS_OK;

    // Checked here because not every module enforces its own limits.
    CK_TOKEN_INFO info{};
    rv = TokenInfo(context, slot, info);
    if (rv != CKR_OK)
        return ResultOf(rv);
    const size_t pinLength = std::strlen(pin);
    if (!PinLengthAllowed(pinLength, info))
        return HS_PIN_LEN_RANGE;
    // CKR_USER_ALREADY_LOGGED_IN is a failure here: it would accept the PIN unchecked.
    rv = module->C_Login(session, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin)), pinLength);
    if (rv == CKR_PIN_INCORRECT)
        status = WrongPinStatus(context, slot);
    return ResultOf(rv);
}

// The certificate paired with a signing key (a private key that signs or,
// while logged out, when private keys are hidden, a public key that
// verifies), else the first certificate.
int32_t FindSignatureCert(const PKCS11* context, std::unique_ptr<TCertificate>& cert)
{
    const TPkcs11Module& module = *ModuleOf(context);
    const CK_SESSION_HANDLE session = SessionOf(context);
    CK_BBOOL yes = CK_TRUE;
    CK_OBJECT_CLASS keyClasses[] = {CKO_PRIVATE_KEY, CKO_PUBLIC_KEY};
    CK_ATTRIBUTE_TYPE usages[] = {CKA_SIGN, CKA_VERIFY};
    std::vector<std::string> keyIds;
    CK_RV rv = CKR_OK;
    for (int i = 0; i < 2; ++i) {
        for (CK_OBJECT_HANDLE key : module.FindObjects(
                 session, {{CKA_CLASS, &keyClasses[i], sizeof keyClasses[i]}, {usages[i], &yes, sizeof yes}}, rv)) {
            std::string id;
            if (module.Attribute(session, key, CKA_ID, id) == CKR_OK && !id.empty())
                keyIds.push_back(id);
        }
        if (rv != CKR_OK)
            return ResultOf(rv);
    }

    CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
    CK_CERTIFICATE_TYPE certType = CKC_X_509;
    const auto certs = module.FindObjects(
        session, {{CKA_CLASS, &certClass, sizeof certClass}, {CKA_CERTIFICATE_TYPE, &certType, sizeof certType}}, rv);
    if (rv != CKR_OK)
        return ResultOf(rv);
    cert.reset();
    if (certs.empty())
        return HS_OK;
    CK_OBJECT_HANDLE chosen = certs.front();
    for (CK_OBJECT_HANDLE candidate : certs) {
        std::string id;
        if (module.Attribute(session, candidate, CKA_ID, id) == CKR_OK && !id.empty() &&
            std::find(keyIds.begin(), keyIds.end(), id) != keyIds.end()) {
            chosen = candidate;
            break;
        }
    }
    std::string der;
    rv = module.Attribute(session, chosen, CKA_VALUE, der);
    if (rv != CKR_OK)
        return ResultOf(rv);
    cert = NewCertificate(reinterpret_cast<const uint8_t*>(der.data()), der.size());
    return cert ? HS_OK : HS_ERR_CERTIFICATE;
}

} // namespace

extern "C" {

int32_t InitLibrary(const char* moduleFile, PKCS11* context)
{
    if (!moduleFile || !context)
        return HS_ERR_ARGUMENTS;
    *context = PKCS11{};
    auto module = std::make_unique<TPkcs11Module>();
    const int32_t result = module->Open(moduleFile);
    if (result == HS_OK)
        context->module = module.release(); // owned by the context until CloseLibrary
    return result;
}

int32_t CloseLibrary(PKCS11* context)
{
    if (!context)
        return HS_ERR_ARGUMENTS;
    if (!context->module)
        return HS_OK;
    CloseSession(context);
    delete ModuleOf(context);
    *context = PKCS11{};
    return HS_OK;
}

int32_t GetSlotID(PKCS11* context, uint32_t* slotIds, uint32_t* count)
{
    TPkcs11Module* module = ModuleOf(context);
    if (!module)
        return context ? HS_ERR_NOT_INITIALIZED : HS_ERR_ARGUMENTS;
    if (!slotIds || !count)
        return HS_ERR_ARGUMENTS;
    CK_ULONG listed = 0;
    CK_RV rv = (*module)->C_GetSlotList(CK_FALSE, nullptr, &listed);
    std::vector<CK_SLOT_ID> slotList(listed);
    if (rv == CKR_OK)
        rv = (*module)->C_GetSlotList(CK_FALSE, slotList.data(), &listed);
    if (rv != CKR_OK)
        return ResultOf(rv);
    // Readers beyond the caller's room are left out: the first ones are what a
    // caller searching for a card needs.
    const uint32_t written = uint32_t(std::min<CK_ULONG>(listed, *count));
    for (uint32_t i = 0; i < written; ++i) {
        if (slotList[i] > UINT32_MAX)
            return HS_ERR_RANGE;
        slotIds[i] = uint32_t(slotList[i]);
    }
    *count = written;
    return HS_OK;
}

int32_t IsTokenPresent(PKCS11* context, uint32_t slotId)
{
    if (!ModuleOf(context))
        return context ? HS_ERR_NOT_INITIALIZED : HS_ERR_ARGUMENTS;
    CK_TOKEN_INFO info{};
    const CK_RV rv = TokenInfo(context, slotId, info);
    if (rv == CKR_TOKEN_NOT_PRESENT || rv == CKR_TOKEN_NOT_RECOGNIZED)
        return 0;
    if (rv != CKR_OK)
        return ResultOf(rv);
    // An empty, uninitialised token (SoftHSM always lists one) is no card.
    return (info.flags & CKF_TOKEN_INITIALIZED) ? 1 : 0;
}

int32_t LoginToken(PKCS11* context, uint32_t slotId, const char* pin, uint32_t* statusWord)
{
    uint32_t status = HS_SW_UNKNOWN;
    int32_t result = HS_ERR_ARGUMENTS;
    if (ModuleOf(context)) {
        CloseSession(context);
        result = Login(context, slotId, pin, status);
        if (result != HS_OK)
            CloseSession(context);
        if (result != HS_PIN_INCORRECT)
            status = StatusOf(result);
    } else if (context) {
        result = HS_ERR_NOT_INITIALIZED;
    }
    if (statusWord)
        *statusWord = status;
    return result;
}

int32_t LogoutToken(PKCS11* context)
{
    if (!ModuleOf(context))
        return context ? HS_ERR_NOT_INITIALIZED : HS_ERR_ARGUMENTS;
    return ResultOf(CloseSession(context));
}

int32_t GetSignatureCert(PKCS11* context, void** cert)
{
    if (!cert)
        return HS_ERR_ARGUMENTS;
    *cert = nullptr;
    if (!ModuleOf(context))
        return context ? HS_ERR_NOT_INITIALIZED : HS_ERR_ARGUMENTS;
    if (SessionOf(context) == CK_INVALID_HANDLE)
        return HS_ERR_NO_SESSION;
    std::unique_ptr<TCertificate> found;
    const int32_t result = FindSignatureCert(context, found);
    *cert = HandleOf(std::move(found));
    return result;
}

int32_t GetCertSerialNumber(void* cert, uint8_t* buffer, uint32_t* length)
{
    if (!cert)
        return HS_ERR_ARGUMENTS;
    return WriteBytes(CertOf(cert)->Serial(), buffer, length);
}

int32_t DER2Cert(const uint8_t* der, uint32_t derLength, void** cert)
{
    if (!der || !cert)
        return HS_ERR_ARGUMENTS;
    *cert = HandleOf(NewCertificate(der, derLength));
    return *cert ? HS_OK : HS_ERR_CERTIFICATE;
}

int32_t Cert2DER(void* cert, uint8_t* buffer, uint32_t* length)
{
    if (!cert)
        return HS_ERR_ARGUMENTS;
    return WriteBytes(CertOf(cert)->Der(), buffer, length);
}

int32_t GetSubjectDN(void* cert, int32_t format, char* buffer, uint32_t* length)
{
    if (!cert || format != HS_DN_UTF8)
        return HS_ERR_ARGUMENTS;
    // Long organisation names can run past the caller's buffer: it gets what fits.
    return WriteTextCut(CertOf(cert)->SubjectText(), buffer, length);
}

int32_t GetCert(PKCS11*, uint32_t, void** cert)
{
    if (cert)
        *cert = nullptr;
    return HS_ERR_NOT_SUPPORTED;
}

int32_t FreeCert(void* cert)
{
    delete CertOf(cert);
    return HS_OK;
}

// A certificate without a subject type is no error: it is simply of no listed type.
int32_t GetSubjectTypeOID(void* cert, char* buffer, uint32_t* length)
{
    return ReadAttribute(cert, "2.16.886.1.100.2.1", buffer, length, true);
}

int32_t GetTailOfCitizenID(void* cert, char* buffer, uint32_t* length)
{
    return ReadAttribute(cert, "2.16.886.1.100.2.51", buffer, length, false);
}

int32_t GetUniformOrganizationID(void* cert, char* buffer, uint32_t* length)
{
    return ReadAttribute(cert, "2.16.886.1.100.2.101", buffer, length, false);
}

int32_t GetEntityOID(void* cert, char* buffer, uint32_t* length)
{
    return ReadAttribute(cert, "2.16.886.1.100.2.102", buffer, length, false);
}

int32_t GetNotBefore(void* cert, HiSecureTime* time)
{
    return cert && time ? CertOf(cert)->NotBefore(*time) : HS_ERR_ARGUMENTS;
}

int32_t GetNotAfter(void* cert, HiSecureTime* time)
{
    return cert && time ? CertOf(cert)->NotAfter(*time) : HS_ERR_ARGUMENTS;
}

// Signing, verifying, keys and OCSP are not offered by this library.
int32_t BasicSign(PKCS11*, void*, const uint8_t*, uint32_t, uint8_t*, uint32_t*)
{
    return HS_ERR_NOT_SUPPORTED;
}

int32_t BasicVerify(void*, const uint8_t*, uint32_t, const uint8_t*, uint32_t)
{
    return HS_ERR_NOT_SUPPORTED;
}

int32_t GetCertPublicKey(void*, void** key)
{
    if (key)
        *key = nullptr;
    return HS_ERR_NOT_SUPPORTED;
}

int32_t FreeKey(void*)
{
    return HS_ERR_NOT_SUPPORTED;
}

int32_t GetSignatureKey(PKCS11*, void** key)
{
    if (key)
        *key = nullptr;
    return HS_ERR_NOT_SUPPORTED;
}

int32_t OCSPCheckCert(void*, void*, const char*, int32_t*)
{
    return HS_ERR_NOT_SUPPORTED;
}

} // extern "C"
