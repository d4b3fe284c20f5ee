// A card library that answers from a script, for card answers no software
// token gives (tries left, locked cards, length errors, library failures).
//
// VELMORA_FAKECARD_SCRIPT names a file of "key=value" lines, read afresh on
// every call; VELMORA_FAKECARD_LOG names a file every call appends one line
// to ("LoginToken 102 pin", "unload" when the library leaves memory). A PIN's
// text is never written, only whether one was given. Keys (numbers in decimal
// or 0x hex; an export's name as key sets its result, default 0):
//   slots=101,102        the slots GetSlotID lists (never more than asked)
//   slotCount=12         the count GetSlotID answers (default: the number written)
//   present.<slot>=1     IsTokenPresent's answer for that slot (default 0)
//   LoginToken.open=..   LoginToken's result without a PIN
//   pin=..               the PIN that opens the card; another PIN answers
//                        LoginToken= (default 0xDA0000A0) with LoginToken.sw= (default 0x63C0)
//   LoginToken.sw=..     status word of a PIN try (default 0x9000 without pin=)
//   cert=none            GetSignatureCert answers a null certificate
//   serial=0a1b..        serial number bytes in hex; serial.length= overrides the length answered
//   subject=.. subjectType=.. citizenTail=.. orgId=.. entityOid=..   texts as raw bytes
//   notBefore=2024-05-01 15:59:59, notAfter=..   UTC

#include "cardlib/HiSecure/HiSecure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::string> Script()
{
    std::map<std::string, std::string> values;
    const char* path = std::getenv("VELMORA_FAKECARD_SCRIPT");
    std::ifstream file(path ? path : "");
    std::string line;
    while (std::getline(file, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos && line[0] != '#')
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

void Log(const std::string& line)
{
    if (const char* path = std::getenv("VELMORA_FAKECARD_LOG")) {
        std::ofstream(path, std::ios::app) << line << '\n';
    }
}

bool Has(const std::map<std::string, std::string>& script, const std::string& key)
{
    return script.count(key) != 0;
}

std::string Text(const std::map<std::string, std::string>& script, const std::string& key)
{
    const auto it = script.find(key);
    return it == script.end() ? std::string() : it->second;
}

int64_t Number(const std::map<std::string, std::string>& script, const std::string& key, int64_t fallback)
{
    const auto it = script.find(key);
    return it == script.end() ? fallback : std::strtoll(it->second.c_str(), nullptr, 0);
}

// Logs the call and answers the result its script sets for it.
int32_t Enter(const std::map<std::string, std::string>& script, const std::string& name, const std::string& args = {})
{
    Log(args.empty() ? name : name + " " + args);
    return int32_t(Number(script, name, 0));
}

int32_t WriteText(const std::string& text, char* buffer, uint32_t* length)
{
    const size_t n = std::min<size_t>(text.size(), *length);
    std::memcpy(buffer, text.data(), n);
    *length = uint32_t(n);
    return HS_OK;
}

int32_t ReadText(void*, char* buffer, uint32_t* length, const char* name, const char* key)
{
    const auto script = Script();
    const int32_t result = Enter(script, name);
    return result ? result : WriteText(Text(script, key), buffer, length);
}

int32_t ReadTime(HiSecureTime* time, const char* name, const char* key)
{
    const auto script = Script();
    const int32_t result = Enter(script, name);
    if (result)
        return result;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(Text(script, key).c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    *time = HiSecureTime{s, mi, h, d, mo - 1, y - 1900, 0, 0, 0};
    return HS_OK;
}

int TheCertificate;

struct TUnloadNote
{
    ~TUnloadNote() { Log("unload"); }
} unloadNote;

} // namespace

extern "C" {

HISECURE_API int32_t InitLibrary(const char* moduleFile, PKCS11* context)
{
    const int32_t result = Enter(Script(), "InitLibrary", moduleFile ? moduleFile : "(null)");
    *context = PKCS11{};
    if (result == HS_OK)
        context->module = &TheCertificate;
    return result;
}

HISECURE_API int32_t CloseLibrary(PKCS11*)
{
    return Enter(Script(), "CloseLibrary");
}

HISECURE_API int32_t GetSlotID(PKCS11*, uint32_t* slotIds, uint32_t* count)
{
    const auto script = Script();
    const int32_t result = Enter(script, "GetSlotID", std::to_string(*count));
    if (result)
        return result;
    std::vector<uint32_t> listed;
    std::istringstream list(Text(script, "slots"));
    for (std::string item; std::getline(list, item, ',');)
        listed.push_back(uint32_t(std::strtoul(item.c_str(), nullptr, 0)));
    const uint32_t written = uint32_t(std::min<size_t>(listed.size(), *count));
    std::copy(listed.begin(), listed.begin() + written, slotIds);
    *count = uint32_t(Number(script, "slotCount", written));
    return HS_OK;
}

HISECURE_API int32_t IsTokenPresent(PKCS11*, uint32_t slotId)
{
    const auto script = Script();
    Log("IsTokenPresent " + std::to_string(slotId));
    return int32_t(Number(script, "present." + std::to_string(slotId), 0));
}

HISECURE_API int32_t LoginToken(PKCS11*, uint32_t slotId, const char* pin, uint32_t* statusWord)
{
    const auto script = Script();
    Log("LoginToken " + std::to_string(slotId) + (pin ? " pin" : " null"));
    int32_t result = 0;
    uint32_t status = HS_SW_OK;
    if (!pin) {
        result = int32_t(Number(script, "LoginToken.open", 0));
    } else if (Has(script, "pin") && Text(script, "pin") == pin) {
        result = HS_OK;
    } else {
        const bool scripted = Has(script, "pin");
        result = int32_t(Number(script, "LoginToken", scripted ? HS_PIN_INCORRECT : 0));
        status = uint32_t(Number(script, "LoginToken.sw", scripted ? HS_SW_PIN_WRONG : HS_SW_OK));
    }
    *statusWord = status;
    return result;
}

HISECURE_API int32_t GetSignatureCert(PKCS11*, void** cert)
{
    const auto script = Script();
    const int32_t result = Enter(script, "GetSignatureCert");
    *cert = Text(script, "cert") == "none" ? nullptr : &TheCertificate;
    return result;
}

HISECURE_API int32_t FreeCert(void* cert)
{
    return Enter(Script(), "FreeCert", cert ? "cert" : "null");
}

HISECURE_API int32_t GetCertSerialNumber(void*, uint8_t* buffer, uint32_t* length)
{
    const auto script = Script();
    const int32_t result = Enter(script, "GetCertSerialNumber");
    if (result)
        return result;
    const std::string hex = Text(script, "serial");
    uint32_t n = 0;
    for (; n < *length && 2 * n + 1 < hex.size(); ++n)
        buffer[n] = uint8_t(std::strtoul(hex.substr(2 * n, 2).c_str(), nullptr, 16));
    *length = uint32_t(Number(script, "serial.length", n));
    return HS_OK;
}

HISECURE_API int32_t GetSubjectDN(void*, int32_t, char* buffer, uint32_t* length)
{
    return ReadText(nullptr, buffer, length, "GetSubjectDN", "subject");
}

HISECURE_API int32_t GetSubjectTypeOID(void* cert, char* buffer, uint32_t* length)
{
    return ReadText(cert, buffer, length, "GetSubjectTypeOID", "subjectType");
}

HISECURE_API int32_t GetTailOfCitizenID(void* cert, char* buffer, uint32_t* length)
{
    return ReadText(cert, buffer, length, "GetTailOfCitizenID", "citizenTail");
}

HISECURE_API int32_t GetUniformOrganizationID(void* cert, char* buffer, uint32_t* length)
{
    return ReadText(cert, buffer, length, "GetUniformOrganizationID", "orgId");
}

HISECURE_API int32_t GetEntityOID(void* cert, char* buffer, uint32_t* length)
{
    return ReadText(cert, buffer, length, "GetEntityOID", "entityOid");
}

HISECURE_API int32_t GetNotBefore(void*, HiSecureTime* time)
{
    return ReadTime(time, "GetNotBefore", "notBefore");
}

HISECURE_API int32_t GetNotAfter(void*, HiSecureTime* time)
{
    return ReadTime(time, "GetNotAfter", "notAfter");
}

#ifndef FAKECARD_WITHOUT_LOGOUT
HISECURE_API int32_t LogoutToken(PKCS11*)
{
    return Enter(Script(), "LogoutToken");
}
#endif

// Bound by the launcher, never called: each answers its scripted result.
HISECURE_API int32_t DER2Cert(const uint8_t*, uint32_t, void**)
{
    return Enter(Script(), "DER2Cert");
}

HISECURE_API int32_t Cert2DER(void*, uint8_t*, uint32_t*)
{
    return Enter(Script(), "Cert2DER");
}

HISECURE_API int32_t GetCert(PKCS11*, uint32_t, void**)
{
    return Enter(Script(), "GetCert");
}

HISECURE_API int32_t BasicSign(PKCS11*, void*, const uint8_t*, uint32_t, uint8_t*, uint32_t*)
{
    return Enter(Script(), "BasicSign");
}

HISECURE_API int32_t BasicVerify(void*, const uint8_t*, uint32_t, const uint8_t*, uint32_t)
{
    return Enter(Script(), "BasicVerify");
}

HISECURE_API int32_t GetCertPublicKey(void*, void**)
{
    return Enter(Script(), "GetCertPublicKey");
}

HISECURE_API int32_t FreeKey(void*)
{
    return Enter(Script(), "FreeKey");
}

HISECURE_API int32_t GetSignatureKey(PKCS11*, void**)
{
    return Enter(Script(), "GetSignatureKey");
}

#ifndef FAKECARD_WITHOUT_OCSP
HISECURE_API int32_t OCSPCheckCert(void*, void*, const char*, int32_t*)
{
    return Enter(Script(), "OCSPCheckCert");
}
#endif

} // extern "C"
