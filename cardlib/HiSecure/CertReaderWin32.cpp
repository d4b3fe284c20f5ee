// Certificates read with the Windows crypto API.

#include "cardlib/HiSecure/CertReader.h"

#include <windows.h>

#include <wincrypt.h>

#include <algorithm>
#include <string_view>

namespace {

// Both encoding types are passed to every call that decodes or creates an object here.
constexpr DWORD Encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

struct TLocalFree
{
    void operator()(void* p) const { LocalFree(p); }
};
// Objects decoded with CRYPT_DECODE_ALLOC_FLAG and no decode parameters are allocated by the
// system with LocalAlloc, so these owners release them with LocalFree.
template <class T> using TDecoded = std::unique_ptr<T, TLocalFree>;

struct TContextFree
{
    void operator()(PCCERT_CONTEXT context) const { CertFreeCertificateContext(context); }
};

// T61 strings are taken as 8-bit text, as OpenSSL takes them, not tried as UTF-8 first.
template <class T> TDecoded<T> Decode(LPCSTR type, const BYTE* data, DWORD size)
{
    void* out = nullptr;
    DWORD outSize = 0;
    // Returns null on any decode failure, and every caller turns that into an error or empty text.
    if (!CryptDecodeObjectEx(Encoding, type, data, size,
                             CRYPT_DECODE_ALLOC_FLAG | CRYPT_UNICODE_NAME_DECODE_DISABLE_IE4_UTF8_FLAG, nullptr, &out,
                             &outSize))
        return nullptr;
    return TDecoded<T>(static_cast<T*>(out));
}

// A decoded string value. Some forms of the API (wine's for UTF8String)
// count the terminating zero in the length: it is no part of the value.
std::wstring_view WideOf(const CERT_RDN_VALUE_BLOB& value)
{
    // cbData counts bytes, and each wchar_t here is two of them.
    std::wstring_view text(reinterpret_cast<const wchar_t*>(value.pbData), value.cbData / sizeof(wchar_t));
    if (!text.empty() && text.back() == L'\0')
        text.remove_suffix(1);
    return text;
}

std::string Utf8Of(std::wstring_view text)
{
    if (text.empty())
        return {};
    // The first call only measures and the second fills. A failed measure gives 0, and the result
    // is then empty.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Text in the program's ANSI code page, one character at a time, so that a
// character the code page cannot hold becomes one "?" (no best fit), as the
// other systems' converter does.
std::string AnsiOf(std::wstring_view text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        // A valid surrogate pair is converted as one character. A lone surrogate goes alone and
        // becomes "?".
        const size_t step =
            IS_HIGH_SURROGATE(text[at]) && at + 1 < text.size() && IS_LOW_SURROGATE(text[at + 1]) ? 2 : 1;
        char bytes[8];
        BOOL usedDefault = FALSE;
        const int size = WideCharToMultiByte(VELMORA_ANSI_CODEPAGE, WC_NO_BEST_FIT_CHARS, text.data() + at, int(step),
                                             bytes, sizeof bytes, nullptr, &usedDefault);
        // WC_NO_BEST_FIT_CHARS together with usedDefault turns any character the code page lacks
        // into exactly one "?".
        if (size <= 0 || usedDefault)
            out += '?';
        else
            out.append(bytes, size_t(size));
        at += step;
    }
    return out;
}

// The string types a directory attribute may hold as text.
bool IsDirectoryText(DWORD valueType)
{
    // The mask drops the flag bits, leaving only the string type.
    switch (valueType & CERT_RDN_TYPE_MASK) {
    case CERT_RDN_PRINTABLE_STRING:
    case CERT_RDN_TELETEX_STRING:
    case CERT_RDN_BMP_STRING:
    case CERT_RDN_UNIVERSAL_STRING:
    case CERT_RDN_UTF8_STRING:
    case CERT_RDN_IA5_STRING:
    case CERT_RDN_NUMERIC_STRING:
        return true;
    default:
        return false;
    }
}

int DayOfYear(const SYSTEMTIME& time)
{
    static constexpr int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int year = time.wYear;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Result counts from 0, as tm_yday does. For 1 March 2024, a leap year, this is 59 + 1 + 1 - 1
    // = 60; in 2023 it is 59.
    return before[time.wMonth - 1] + (leap && time.wMonth > 2 ? 1 : 0) + time.wDay - 1;
}

int32_t BrokenDownTime(const FILETIME& time, HiSecureTime& result)
{
    SYSTEMTIME utc{};
    if (!FileTimeToSystemTime(&time, &utc))
        return HS_ERR_CERTIFICATE;
    // SYSTEMTIME months start at 1 and years are full, so both are shifted to struct tm's ranges,
    // as the OpenSSL reader gives them.
    result = HiSecureTime{utc.wSecond,      utc.wMinute,    utc.wHour,      utc.wDay, utc.wMonth - 1,
                          utc.wYear - 1900, utc.wDayOfWeek, DayOfYear(utc), 0};
    return HS_OK;
}

// Length of the DER element the bytes start with, or 0 when they hold no whole one.
size_t ElementLength(const uint8_t* der, size_t length)
{
    if (length < 2)
        return 0;
    size_t header = 2;
    size_t content = der[1];
    if (content & 0x80) {
        const size_t count = content & 0x7F;
        // Long-form lengths of 1 to 4 bytes only. The check on length keeps the length bytes
        // themselves inside the buffer.
        if (count == 0 || count > 4 || length < 2 + count)
            return 0;
        content = 0;
        for (size_t i = 0; i < count; ++i)
            content = content << 8 | der[2 + i];
        header += count;
    }
    // Example: 30 82 01 F4 gives a header of 4 and content of 0x01F4 = 500, so 504 when at least
    // that many bytes are given. The earlier checks keep length - header from underflowing.
    return length - header >= content ? header + content : 0;
}

class TWin32Certificate final : public TCertificate
{
public:
    TWin32Certificate(std::unique_ptr<const CERT_CONTEXT, TContextFree> context, std::string der)
        : TCertificate(std::move(der)), FContext(std::move(context))
    {}

    // The system keeps the serial as little-endian two's complement.
    std::string Serial() const override
    {
        const CRYPT_INTEGER_BLOB& serial = Info().SerialNumber;
        std::string bytes(serial.pbData, serial.pbData + serial.cbData);
        std::reverse(bytes.begin(), bytes.end());
        // After reversal the bytes are big-endian, and a set top bit means a negative number.
        if (!bytes.empty() && (static_cast<unsigned char>(bytes.front()) & 0x80)) {
            // A negative number: its magnitude.
            bool carry = true;
            for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
                // Two's complement negation, one's complement plus one, from the last byte. FF 38
                // (-200) becomes 00 C8.
                const unsigned sum = (~static_cast<unsigned char>(*it) & 0xFFu) + (carry ? 1u : 0u);
                *it = char(sum & 0xFF);
                carry = sum > 0xFF;
            }
        }
        // Leading zero bytes are dropped, keeping at least one, so 00 C8 gives C8.
        while (bytes.size() > 1 && bytes.front() == '\0')
            bytes.erase(bytes.begin());
        return bytes;
    }

    std::string SubjectText() const override
    {
        const CERT_NAME_BLOB& subject = Info().Subject;
        const auto name = Decode<CERT_NAME_INFO>(X509_UNICODE_NAME, subject.pbData, subject.cbData);
        std::string text;
        if (!name)
            return text;
        // Each RDN's attributes become separate items in encoded order, matching the OpenSSL
        // reader.
        for (DWORD i = 0; i < name->cRDN; ++i) {
            const CERT_RDN& rdn = name->rgRDN[i];
            for (DWORD j = 0; j < rdn.cRDNAttr; ++j) {
                const CERT_RDN_ATTR& item = rdn.rgRDNAttr[j];
                // Values that are no text read as empty, as OpenSSL reads them.
                AppendSubjectItem(text, item.pszObjId,
                                  IS_CERT_RDN_CHAR_STRING(item.dwValueType) ? Utf8Of(WideOf(item.Value))
                                                                            : std::string());
            }
        }
        return text;
    }

    int32_t DirectoryAttribute(const std::string& attributeOid, std::string& value) const override
    {
        value.clear();
        const CERT_INFO& info = Info();
        const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_DIR_ATTRS, info.cExtension, info.rgExtension);
        if (!extension)
            return HS_ERR_NOT_FOUND;
        // SEQUENCE OF Attribute { type, SET OF value }; the first value counts.
        const auto attributes =
            Decode<CRYPT_SEQUENCE_OF_ANY>(X509_SEQUENCE_OF_ANY, extension->Value.pbData, extension->Value.cbData);
        if (!attributes)
            return HS_ERR_CERTIFICATE;
        for (DWORD i = 0; i < attributes->cValue; ++i) {
            const CRYPT_DER_BLOB& encoded = attributes->rgValue[i];
            const auto attribute = Decode<CRYPT_ATTRIBUTE>(PKCS_ATTRIBUTE, encoded.pbData, encoded.cbData);
            if (!attribute)
                return HS_ERR_CERTIFICATE;
            // A plain text comparison, so the wanted identifier must be written in the same dotted
            // form the system gives.
            if (attributeOid != attribute->pszObjId)
                continue;
            if (attribute->cValue == 0)
                return HS_ERR_CERTIFICATE;
            const CRYPT_ATTR_BLOB& first = attribute->rgValue[0];
            // An OBJECT IDENTIFIER value is returned as the system's dotted text, with no code
            // page conversion.
            if (first.cbData > 0 && first.pbData[0] == 0x06) { // OBJECT IDENTIFIER
                const auto oid = Decode<LPSTR>(X509_OBJECT_IDENTIFIER, first.pbData, first.cbData);
                if (!oid)
                    return HS_ERR_CERTIFICATE;
                value = *oid;
                return HS_OK;
            }
            // Any other value must decode as a string of one of the directory text types, or the
            // certificate is reported as bad.
            const auto text = Decode<CERT_NAME_VALUE>(X509_UNICODE_ANY_STRING, first.pbData, first.cbData);
            if (!text || !IsDirectoryText(text->dwValueType))
                return HS_ERR_CERTIFICATE;
            value = AnsiOf(WideOf(text->Value));
            return HS_OK;
        }
        return HS_ERR_NOT_FOUND;
    }

    int32_t NotBefore(HiSecureTime& result) const override { return BrokenDownTime(Info().NotBefore, result); }
    int32_t NotAfter(HiSecureTime& result) const override { return BrokenDownTime(Info().NotAfter, result); }

private:
    const CERT_INFO& Info() const { return *FContext->pCertInfo; }

    std::unique_ptr<const CERT_CONTEXT, TContextFree> FContext;
};

} // namespace

std::unique_ptr<TCertificate> NewCertificate(const uint8_t* der, size_t length)
{
    // Only the certificate itself: what may follow it is not part of it.
    const size_t own = ElementLength(der, length);
    // A zero length means no whole element. The upper check is needed because the API takes the
    // size as a DWORD.
    if (own == 0 || own > MAXDWORD)
        return nullptr;
    std::unique_ptr<const CERT_CONTEXT, TContextFree> context(CertCreateCertificateContext(Encoding, der, DWORD(own)));
    if (!context)
        return nullptr;
    // Der() holds only the element's own bytes, as on the OpenSSL side.
    std::string bytes(reinterpret_cast<const char*>(der), own);
    return std::make_unique<TWin32Certificate>(std::move(context), std::move(bytes));
}
