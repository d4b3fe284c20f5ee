#include "cardlib/HiSecure/CertReader.h"

#include "platform/rtl/AnsiText.h"

#include <QString>
#include <ctime>
#include <memory>
#include <openssl/asn1.h>
#include <openssl/objects.h>

namespace {

struct TOpenSslFree
{
    void operator()(unsigned char* p) const { OPENSSL_free(p); }
    void operator()(X509_ATTRIBUTE* p) const { X509_ATTRIBUTE_free(p); }
    void operator()(ASN1_OBJECT* p) const { ASN1_OBJECT_free(p); }
};

QByteArray Utf8Of(const ASN1_STRING* value)
{
    unsigned char* out = nullptr;
    const int length = ASN1_STRING_to_UTF8(&out, value);
    std::unique_ptr<unsigned char, TOpenSslFree> owner(out);
    return length < 0 ? QByteArray() : QByteArray(reinterpret_cast<const char*>(out), length);
}

QByteArray DottedText(const ASN1_OBJECT* object)
{
    char text[128];
    const int length = OBJ_obj2txt(text, sizeof text, object, 1);
    return length < 0 || length >= int(sizeof text) ? QByteArray() : QByteArray(text, length);
}

bool NeedsQuotes(const QByteArray& value)
{
    return value.contains(',') || value.contains('"') || value.startsWith(' ') || value.endsWith(' ');
}

} // namespace

QByteArray SubjectText(const X509* cert)
{
    const X509_NAME* name = X509_get_subject_name(cert);
    QByteArray text;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const ASN1_OBJECT* object = X509_NAME_ENTRY_get_object(entry);
        const int nid = OBJ_obj2nid(object);
        QByteArray item = nid != NID_undef ? QByteArray(OBJ_nid2sn(nid)) : DottedText(object);
        const QByteArray value = Utf8Of(X509_NAME_ENTRY_get_data(entry));
        item += '=' + value;
        if (NeedsQuotes(value))
            item = '"' + item.replace("\"", "\"\"") + '"';
        if (!text.isEmpty())
            text += ", ";
        text += item;
    }
    return text;
}

int32_t DirectoryAttribute(const X509* cert, const char* attributeOid, QByteArray& value)
{
    value.clear();
    const int index = X509_get_ext_by_NID(cert, NID_subject_directory_attributes, -1);
    if (index < 0)
        return HS_ERR_NOT_FOUND;
    const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(X509_get_ext(cert, index));
    const unsigned char* p = ASN1_STRING_get0_data(data);
    long length = 0;
    int tag = 0, xclass = 0;
    const int header = ASN1_get_object(&p, &length, &tag, &xclass, ASN1_STRING_length(data));
    if ((header & 0x80) || tag != V_ASN1_SEQUENCE || xclass != V_ASN1_UNIVERSAL)
        return HS_ERR_CERTIFICATE;
    std::unique_ptr<ASN1_OBJECT, TOpenSslFree> wanted(OBJ_txt2obj(attributeOid, 1));
    if (!wanted)
        return HS_ERR_ARGUMENTS;
    // SEQUENCE OF Attribute { type, SET OF value }; the first value counts.
    const unsigned char* end = p + length;
    while (p < end) {
        std::unique_ptr<X509_ATTRIBUTE, TOpenSslFree> attribute(d2i_X509_ATTRIBUTE(nullptr, &p, end - p));
        if (!attribute)
            return HS_ERR_CERTIFICATE;
        if (OBJ_cmp(X509_ATTRIBUTE_get0_object(attribute.get()), wanted.get()) != 0)
            continue;
        const ASN1_TYPE* first = X509_ATTRIBUTE_get0_type(attribute.get(), 0);
        if (!first)
            return HS_ERR_CERTIFICATE;
        if (first->type == V_ASN1_OBJECT)
            value = DottedText(first->value.object);
        else if (ASN1_tag2bit(first->type) & (B_ASN1_DIRECTORYSTRING | B_ASN1_IA5STRING | B_ASN1_NUMERICSTRING))
            value = ToAnsi(QString::fromUtf8(Utf8Of(first->value.asn1_string)));
        else
            return HS_ERR_CERTIFICATE;
        return HS_OK;
    }
    return HS_ERR_NOT_FOUND;
}

int32_t BrokenDownTime(const ASN1_TIME* time, HiSecureTime& result)
{
    std::tm tm{};
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
        return HS_ERR_CERTIFICATE;
    result =
        HiSecureTime{tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon, tm.tm_year, tm.tm_wday, tm.tm_yday, 0};
    return HS_OK;
}
