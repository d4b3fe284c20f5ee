// Certificates read with OpenSSL.

#include "cardlib/HiSecure/CertReader.h"

#include <algorithm>
#include <ctime>
#include <iconv.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <type_traits>

namespace {

// The unique_ptr's pointer type picks the overload, so each owner here frees its object with the
// matching OpenSSL function.
struct TOpenSslFree
{
    void operator()(unsigned char* p) const { OPENSSL_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(X509_ATTRIBUTE* p) const { X509_ATTRIBUTE_free(p); }
    void operator()(ASN1_OBJECT* p) const { ASN1_OBJECT_free(p); }
};

std::string Utf8Of(const ASN1_STRING* value)
{
    unsigned char* out = nullptr;
    // OpenSSL allocates the output. The owner frees it on every path, and a null out on failure
    // does no harm.
    const int length = ASN1_STRING_to_UTF8(&out, value);
    std::unique_ptr<unsigned char, TOpenSslFree> owner(out);
    // A negative length means the value could not be converted, and it reads as empty text.
    return length < 0 ? std::string() : std::string(reinterpret_cast<const char*>(out), size_t(length));
}

std::string DottedText(const ASN1_OBJECT* object)
{
    char text[128];
    // With the last argument 1, OBJ_obj2txt always writes the numeric form, never a name. Its
    // result is the full length, so a result that does not fit the buffer means truncated text,
    // and that is returned as empty.
    const int length = OBJ_obj2txt(text, sizeof text, object, 1);
    return length < 0 || length >= int(sizeof text) ? std::string() : std::string(text, size_t(length));
}

struct TIconvClose
{
    void operator()(iconv_t converter) const { iconv_close(converter); }
};
using TConverter = std::unique_ptr<std::remove_pointer_t<iconv_t>, TIconvClose>;

// Length in bytes of the UTF-8 character that starts with this byte (1 for a
// stray byte, which the converter then refuses).
size_t Utf8Length(unsigned char lead)
{
    // Ranges of the lead byte: 0xC0–0xDF gives 2, 0xE0–0xEF gives 3 and 0xF0 and up gives 4. For
    // "é" (C3 A9) the lead C3 gives 2.
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// UTF-8 text in the program's ANSI code page; a character the code page
// cannot hold becomes "?".
std::string AnsiOf(const std::string& utf8)
{
    const std::string codePage = "CP" + std::to_string(VELMORA_ANSI_CODEPAGE);
    const iconv_t opened = iconv_open(codePage.c_str(), "UTF-8");
    // If no converter exists for the code page, every input byte, not every character, becomes
    // "?".
    if (opened == reinterpret_cast<iconv_t>(-1))
        return std::string(utf8.size(), '?');
    const TConverter converter(opened);
    std::string out;
    size_t at = 0;
    while (at < utf8.size()) {
        // Capped at the bytes left, so a sequence cut off at the end of the text never reads past
        // it.
        const size_t step = std::min(Utf8Length(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
        char in[4];
        utf8.copy(in, step, at);
        char bytes[8];
        char* inPtr = in;
        char* outPtr = bytes;
        size_t inLeft = step;
        size_t outLeft = sizeof bytes;
        // One character per call keeps a failure to that character alone. A leftover inLeft means
        // the converter did not take the whole sequence.
        if (iconv(converter.get(), &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0) {
            // Resets the converter's state after a failure so the next character starts clean.
            iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
            out += '?';
        } else {
            out.append(bytes, size_t(outPtr - bytes));
        }
        at += step;
    }
    return out;
}

int32_t BrokenDownTime(const ASN1_TIME* time, HiSecureTime& result)
{
    std::tm tm{};
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
        return HS_ERR_CERTIFICATE;
    // ASN1_TIME_to_tm gives UTC in struct tm's own fields, with months from 0 and years from 1900.
    // The final 0 is the daylight flag.
    result =
        HiSecureTime{tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon, tm.tm_year, tm.tm_wday, tm.tm_yday, 0};
    return HS_OK;
}

class TOpenSslCertificate final : public TCertificate
{
public:
    TOpenSslCertificate(std::unique_ptr<X509, TOpenSslFree> cert, std::string der)
        : TCertificate(std::move(der)), FCert(std::move(cert))
    {}

    std::string Serial() const override
    {
        // OpenSSL keeps an INTEGER's magnitude big-endian and its sign in the string type, so the
        // bytes are already the form Serial promises.
        const ASN1_INTEGER* serial = X509_get0_serialNumber(FCert.get());
        return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(serial)),
                           size_t(ASN1_STRING_length(serial)));
    }

    std::string SubjectText() const override
    {
        const X509_NAME* name = X509_get_subject_name(FCert.get());
        std::string text;
        // Entries are visited in encoded order. Each entry of a multi-valued RDN becomes its own
        // item.
        for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
            const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
            AppendSubjectItem(text, DottedText(X509_NAME_ENTRY_get_object(entry)),
                              Utf8Of(X509_NAME_ENTRY_get_data(entry)));
        }
        return text;
    }

    int32_t DirectoryAttribute(const std::string& attributeOid, std::string& value) const override
    {
        value.clear();
        // Only the first copy of the extension is read.
        const int index = X509_get_ext_by_NID(FCert.get(), NID_subject_directory_attributes, -1);
        if (index < 0)
            return HS_ERR_NOT_FOUND;
        const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(X509_get_ext(FCert.get(), index));
        const unsigned char* p = ASN1_STRING_get0_data(data);
        long length = 0;
        int tag = 0, xclass = 0;
        // ASN1_get_object moves p past the outer SEQUENCE header and sets length to its content.
        // The 0x80 bit of its result is OpenSSL's error flag.
        const int header = ASN1_get_object(&p, &length, &tag, &xclass, ASN1_STRING_length(data));
        if ((header & 0x80) || tag != V_ASN1_SEQUENCE || xclass != V_ASN1_UNIVERSAL)
            return HS_ERR_CERTIFICATE;
        // The wanted identifier must be dotted text, since names are not accepted. It is parsed
        // only once the extension is known to exist, so a bad identifier on a certificate without
        // the extension still gives HS_ERR_NOT_FOUND.
        std::unique_ptr<ASN1_OBJECT, TOpenSslFree> wanted(OBJ_txt2obj(attributeOid.c_str(), 1));
        if (!wanted)
            return HS_ERR_ARGUMENTS;
        // SEQUENCE OF Attribute { type, SET OF value }; the first value counts.
        const unsigned char* end = p + length;
        while (p < end) {
            // d2i advances p past each attribute, which walks the sequence. A parse failure
            // anywhere before a match fails the whole lookup.
            std::unique_ptr<X509_ATTRIBUTE, TOpenSslFree> attribute(d2i_X509_ATTRIBUTE(nullptr, &p, end - p));
            if (!attribute)
                return HS_ERR_CERTIFICATE;
            if (OBJ_cmp(X509_ATTRIBUTE_get0_object(attribute.get()), wanted.get()) != 0)
                continue;
            const ASN1_TYPE* first = X509_ATTRIBUTE_get0_type(attribute.get(), 0);
            if (!first)
                return HS_ERR_CERTIFICATE;
            // The string types accepted are those of DirectoryString plus IA5String and
            // NumericString. Any other value type is a certificate error.
            if (first->type == V_ASN1_OBJECT)
                value = DottedText(first->value.object);
            else if (ASN1_tag2bit(first->type) & (B_ASN1_DIRECTORYSTRING | B_ASN1_IA5STRING | B_ASN1_NUMERICSTRING))
                value = AnsiOf(Utf8Of(first->value.asn1_string));
            else
                return HS_ERR_CERTIFICATE;
            return HS_OK;
        }
        return HS_ERR_NOT_FOUND;
    }

    int32_t NotBefore(HiSecureTime& result) const override
    {
        return BrokenDownTime(X509_get0_notBefore(FCert.get()), result);
    }

    int32_t NotAfter(HiSecureTime& result) const override
    {
        return BrokenDownTime(X509_get0_notAfter(FCert.get()), result);
    }

private:
    std::unique_ptr<X509, TOpenSslFree> FCert;
};

} // namespace

std::unique_ptr<TCertificate> NewCertificate(const uint8_t* der, size_t length)
{
    const unsigned char* p = der;
    // d2i_X509 leaves p just after the certificate, so the bytes it consumed are p - der.
    std::unique_ptr<X509, TOpenSslFree> cert(d2i_X509(nullptr, &p, long(length)));
    if (!cert)
        return nullptr;
    // Der() keeps exactly the consumed bytes, and anything that followed the certificate is
    // dropped.
    std::string own(reinterpret_cast<const char*>(der), size_t(p - der));
    return std::make_unique<TOpenSslCertificate>(std::move(cert), std::move(own));
}
