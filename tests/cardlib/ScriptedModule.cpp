// A PKCS#11 module for tests that answers from a script, for cards no
// software token can be made to be on every system (try counters, a locked
// card, other PIN limits, chosen certificates) and where SoftHSM2 does not run.
//
// VELMORA_SCRIPTED_CARD names a file of "key=value" lines, read when the
// module is initialised. One slot, id 7. Keys (numbers in decimal or 0x hex):
//   token=0              no card in the reader (default 1)
//   pin=..               the PIN that logs in; another answers CKR_PIN_INCORRECT
//   locked=1             every login answers CKR_PIN_LOCKED
//   flags=0x..           added to the token's flags (CKF_USER_PIN_COUNT_LOW ...)
//   minPin=4, maxPin=8   the token's PIN length limits (default 4 and 64)
//   cert.1=PATH, cert.2=PATH ...   DER certificates, in this order
//   certId.N=HEX         CKA_ID of certificate N (default none)
//   key=HEX              CKA_ID of a signing private key (seen only after
//                        login) and of its public half (always seen)

#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
// Only C_GetFunctionList carries this mark; every other entry point is reached through the list it
// returns.
#define VELMORA_MODULE_EXPORT __declspec(dllexport)
#else
#define VELMORA_MODULE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

constexpr CK_SLOT_ID Slot = 7;
// The only session handle ever handed out. A second OpenSession returns it again, and CheckSession
// accepts no other value.
constexpr CK_SESSION_HANDLE Session = 1;

struct TObject
{
    bool Private = false;
    std::map<CK_ATTRIBUTE_TYPE, std::string> Attributes;
};

// All module state lives in one global instance. Finalize resets it to these defaults, so after a
// Finalize and Initialize only the script, reread from disk, carries over.
struct TCard
{
    std::map<std::string, std::string> Script;
    std::vector<TObject> Objects;
    bool Initialized = false;
    bool Open = false;
    bool LoggedIn = false;
    // Handles from the last FindObjectsInit, handed out front first by FindObjects.
    std::vector<CK_OBJECT_HANDLE> Found;

    std::string Text(const std::string& key, const std::string& fallback = {}) const
    {
        const auto it = Script.find(key);
        return it == Script.end() ? fallback : it->second;
    }
    // Base 0 reads decimal, 0x hex and a leading 0 as octal, and text that is no number reads as
    // 0; e.g. "flags=0x10000" gives 65536.
    unsigned long Number(const std::string& key, unsigned long fallback) const
    {
        const auto it = Script.find(key);
        return it == Script.end() ? fallback : std::strtoul(it->second.c_str(), nullptr, 0);
    }
} Card;

// The value's in-memory bytes, the form PKCS#11 uses for fixed-size attributes such as
// CK_OBJECT_CLASS and CK_BBOOL.
template <class T> std::string Bytes(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Two hex digits make one byte, e.g. "0a01" gives 0x0A 0x01. An odd last digit is dropped.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    return bytes;
}

// Rebuilds the objects on every initialisation, certificates first in script order, then the
// private key, then its public half. Object handles are therefore positions plus one.
void Load()
{
    Card.Script.clear();
    Card.Objects.clear();
    const char* path = std::getenv("VELMORA_SCRIPTED_CARD");
    // With the variable unset the empty path fails to open, the script stays empty and every key
    // keeps its default.
    std::ifstream file(path ? path : "");
    for (std::string line; std::getline(file, line);) {
        // Lines split at the first '=', so a value may itself contain '='. A repeated key keeps
        // its last value, and lines without '=' are ignored.
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            Card.Script[line.substr(0, equals)] = line.substr(equals + 1);
    }
    const CK_BBOOL yes = CK_TRUE;
    // Numbering stops at the first gap: with cert.1 and cert.3 but no cert.2, only the first is
    // loaded.
    for (int n = 1; Card.Script.count("cert." + std::to_string(n)); ++n) {
        std::ifstream der(Card.Text("cert." + std::to_string(n)), std::ios::binary);
        TObject cert;
        cert.Attributes[CKA_CLASS] = Bytes(CK_OBJECT_CLASS(CKO_CERTIFICATE));
        cert.Attributes[CKA_CERTIFICATE_TYPE] = Bytes(CK_CERTIFICATE_TYPE(CKC_X_509));
        // A missing or unreadable file gives an empty value, not an error.
        cert.Attributes[CKA_VALUE] = std::string(std::istreambuf_iterator<char>(der), {});
        cert.Attributes[CKA_ID] = FromHex(Card.Text("certId." + std::to_string(n)));
        Card.Objects.push_back(cert);
    }
    if (Card.Script.count("key")) {
        TObject privateKey{true, {{CKA_CLASS, Bytes(CK_OBJECT_CLASS(CKO_PRIVATE_KEY))}, {CKA_SIGN, Bytes(yes)}}};
        TObject publicKey{false, {{CKA_CLASS, Bytes(CK_OBJECT_CLASS(CKO_PUBLIC_KEY))}, {CKA_VERIFY, Bytes(yes)}}};
        // Both halves share one CKA_ID, so the public half, visible before login, carries the same
        // id as the hidden private key.
        privateKey.Attributes[CKA_ID] = publicKey.Attributes[CKA_ID] = FromHex(Card.Text("key"));
        Card.Objects.push_back(privateKey);
        Card.Objects.push_back(publicKey);
    }
}

bool HasToken()
{
    return Card.Number("token", 1) != 0;
}

CK_RV CheckSession(CK_SESSION_HANDLE session)
{
    // Checked before the handle, so an uninitialised module answers CKR_CRYPTOKI_NOT_INITIALIZED
    // whatever handle it is given.
    if (!Card.Initialized)
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    return Card.Open && session == Session ? CKR_OK : CKR_SESSION_HANDLE_INVALID;
}

void Copy(const std::string& from, CK_UTF8CHAR* to, size_t size)
{
    // Fills the fixed-width field with blanks, then the text, cut to fit and with no terminator;
    // e.g. "Scripted" in a 32-byte label gives 8 bytes and 24 blanks.
    std::memset(to, ' ', size);
    std::memcpy(to, from.data(), std::min(from.size(), size));
}

CK_RV Initialize(CK_VOID_PTR)
{
    if (Card.Initialized)
        return CKR_CRYPTOKI_ALREADY_INITIALIZED;
    Load();
    Card.Initialized = true;
    return CKR_OK;
}

CK_RV Finalize(CK_VOID_PTR)
{
    Card = TCard{};
    return CKR_OK;
}

CK_RV GetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID_PTR list, CK_ULONG_PTR count)
{
    // With tokenPresent set and token=0 no slot is listed; otherwise slot 7 is listed, even when
    // no card is in it.
    const CK_ULONG slots = tokenPresent && !HasToken() ? 0 : 1;
    // A null list only asks for the count. A list with too little room gets the needed count back
    // and CKR_BUFFER_TOO_SMALL.
    if (list && *count < slots) {
        *count = slots;
        return CKR_BUFFER_TOO_SMALL;
    }
    if (list && slots)
        list[0] = Slot;
    *count = slots;
    return CKR_OK;
}

CK_RV GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info)
{
    if (slot != Slot)
        return CKR_SLOT_ID_INVALID;
    if (!HasToken())
        return CKR_TOKEN_NOT_PRESENT;
    *info = CK_TOKEN_INFO{};
    Copy("Scripted", info->label, sizeof info->label);
    // Script flags are OR-ed onto the fixed ones, so a script can add bits such as the PIN count
    // flags but cannot remove login-required.
    info->flags = CKF_TOKEN_INITIALIZED | CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED | Card.Number("flags", 0);
    // Reported as written without any ordering check, so minPin above maxPin or a zero maximum
    // pass straight through.
    info->ulMinPinLen = Card.Number("minPin", 4);
    info->ulMaxPinLen = Card.Number("maxPin", 64);
    return CKR_OK;
}

CK_RV OpenSession(CK_SLOT_ID slot, CK_FLAGS, CK_VOID_PTR, CK_NOTIFY, CK_SESSION_HANDLE_PTR session)
{
    if (slot != Slot)
        return CKR_SLOT_ID_INVALID;
    if (!HasToken())
        return CKR_TOKEN_NOT_PRESENT;
    Card.Open = true;
    *session = Session;
    return CKR_OK;
}

CK_RV CloseSession(CK_SESSION_HANDLE session)
{
    const CK_RV rv = CheckSession(session);
    // Closing also logs out, since the login belongs to the one session.
    if (rv == CKR_OK)
        Card.Open = Card.LoggedIn = false;
    return rv;
}

CK_RV Login(CK_SESSION_HANDLE session, CK_USER_TYPE, CK_UTF8CHAR_PTR pin, CK_ULONG length)
{
    if (const CK_RV rv = CheckSession(session); rv != CKR_OK)
        return rv;
    // The lock is checked before the PIN, so a locked card refuses even the right one.
    if (Card.Number("locked", 0))
        return CKR_PIN_LOCKED;
    // The user type is ignored. The PIN must match byte for byte, and minPin and maxPin are not
    // enforced here.
    if (std::string(reinterpret_cast<const char*>(pin), length) != Card.Text("pin"))
        return CKR_PIN_INCORRECT;
    Card.LoggedIn = true;
    return CKR_OK;
}

CK_RV Logout(CK_SESSION_HANDLE session)
{
    if (const CK_RV rv = CheckSession(session); rv != CKR_OK)
        return rv;
    if (!Card.LoggedIn)
        return CKR_USER_NOT_LOGGED_IN;
    Card.LoggedIn = false;
    return CKR_OK;
}

CK_RV FindObjectsInit(CK_SESSION_HANDLE session, CK_ATTRIBUTE_PTR search, CK_ULONG count)
{
    if (const CK_RV rv = CheckSession(session); rv != CKR_OK)
        return rv;
    Card.Found.clear();
    for (size_t i = 0; i < Card.Objects.size(); ++i) {
        const TObject& object = Card.Objects[i];
        // While logged out, private objects fail before any attribute is compared. An empty
        // template matches every visible object.
        bool match = !object.Private || Card.LoggedIn;
        for (CK_ULONG a = 0; match && a < count; ++a) {
            const auto it = object.Attributes.find(search[a].type);
            match = it != object.Attributes.end() &&
                    it->second == std::string(static_cast<const char*>(search[a].pValue), search[a].ulValueLen);
        }
        if (match)
            Card.Found.push_back(CK_OBJECT_HANDLE(i + 1));
    }
    return CKR_OK;
}

CK_RV FindObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE_PTR found, CK_ULONG room, CK_ULONG_PTR count)
{
    if (const CK_RV rv = CheckSession(session); rv != CKR_OK)
        return rv;
    *count = 0;
    // At most room handles go out per call, oldest first, and the rest wait for the next call.
    // Once none are left the call answers zero handles with CKR_OK.
    while (*count < room && !Card.Found.empty()) {
        found[(*count)++] = Card.Found.front();
        Card.Found.erase(Card.Found.begin());
    }
    return CKR_OK;
}

CK_RV FindObjectsFinal(CK_SESSION_HANDLE session)
{
    // Pending handles are dropped even when the session check fails.
    Card.Found.clear();
    return CheckSession(session);
}

CK_RV GetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE handle, CK_ATTRIBUTE_PTR attributes, CK_ULONG count)
{
    if (const CK_RV rv = CheckSession(session); rv != CKR_OK)
        return rv;
    if (handle == 0 || handle > Card.Objects.size())
        return CKR_OBJECT_HANDLE_INVALID;
    const TObject& object = Card.Objects[handle - 1];
    CK_RV result = CKR_OK;
    for (CK_ULONG i = 0; i < count; ++i) {
        const auto it = object.Attributes.find(attributes[i].type);
        // An unknown type marks only its own entry unavailable. The loop goes on filling the other
        // entries, and the error is returned at the end.
        if (it == object.Attributes.end()) {
            attributes[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
            result = CKR_ATTRIBUTE_TYPE_INVALID;
        } else if (!attributes[i].pValue) {
            attributes[i].ulValueLen = it->second.size();
        } else if (attributes[i].ulValueLen < it->second.size()) {
            // When several entries fail, the last failure's code is the one returned.
            attributes[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
            result = CKR_BUFFER_TOO_SMALL;
        } else {
            std::memcpy(attributes[i].pValue, it->second.data(), it->second.size());
            attributes[i].ulValueLen = it->second.size();
        }
    }
    return result;
}

// Unset entries stay null, so only these twelve calls are offered.
CK_FUNCTION_LIST Functions = [] {
    CK_FUNCTION_LIST list{};
    list.version = {2, 40};
    list.C_Initialize = Initialize;
    list.C_Finalize = Finalize;
    list.C_GetSlotList = GetSlotList;
    list.C_GetTokenInfo = GetTokenInfo;
    list.C_OpenSession = OpenSession;
    list.C_CloseSession = CloseSession;
    list.C_Login = Login;
    list.C_Logout = Logout;
    list.C_FindObjectsInit = FindObjectsInit;
    list.C_FindObjects = FindObjects;
    list.C_FindObjectsFinal = FindObjectsFinal;
    list.C_GetAttributeValue = GetAttributeValue;
    return list;
}();

} // namespace

// Hands out the same static list on every call, with no initialisation needed first.
extern "C" VELMORA_MODULE_EXPORT CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list)
{
    if (!list)
        return CKR_ARGUMENTS_BAD;
    *list = &Functions;
    return CKR_OK;
}
