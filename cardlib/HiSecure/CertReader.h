#pragma once

#include "cardlib/HiSecure/HiSecure.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

// One parsed X.509 certificate: the object behind the card library's
// certificate handles. Each system reads certificates with its own library
// (OpenSSL on Linux, the Windows crypto API on Windows); both answer the same
// bytes for the same certificate.
class TCertificate
{
public:
    virtual ~TCertificate() = default;

    // The certificate's own DER bytes (nothing that followed them).
    const std::string& Der() const { return FDer; }

    // The serial number's magnitude, big-endian, without DER's sign byte.
    virtual std::string Serial() const = 0;

    // Subject as UTF-8 "type=value" items joined by ", ", in the certificate's
    // own order (C first as issued); see AppendSubjectItem.
    virtual std::string SubjectText() const = 0;

    // One value of the Subject Directory Attributes extension, by the
    // attribute's dotted identifier: an object identifier as dotted text, a
    // string as 8-bit text in the program's code page. HS_ERR_NOT_FOUND when
    // the certificate does not carry it, HS_ERR_CERTIFICATE when the extension
    // does not parse.
    virtual int32_t DirectoryAttribute(const std::string& attributeOid, std::string& value) const = 0;

    // The validity dates as broken-down UTC.
    virtual int32_t NotBefore(HiSecureTime& result) const = 0;
    virtual int32_t NotAfter(HiSecureTime& result) const = 0;

protected:
    explicit TCertificate(std::string der) : FDer(std::move(der)) {}

private:
    std::string FDer;
};

// The certificate at the start of the bytes, or null when they hold none.
std::unique_ptr<TCertificate> NewCertificate(const uint8_t* der, size_t length);

// The name of a subject attribute type as certificate tools print it (C, O,
// OU, CN, serialNumber, ...), or its dotted identifier when it has none.
// One table for every system, so that subjects read the same everywhere.
std::string SubjectTypeName(const std::string& dottedOid);

// Adds "type=value" to the subject text. An item whose value holds a comma or
// a double quote, or begins or ends with a blank, is written in double quotes
// as a whole, a quote inside doubled, so a reader that splits at commas keeps it.
void AppendSubjectItem(std::string& text, const std::string& dottedOid, const std::string& utf8Value);
