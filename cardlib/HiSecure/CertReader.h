#pragma once

#include "cardlib/HiSecure/HiSecure.h"

#include <openssl/x509.h>
#include <string>

// Subject as UTF-8 "type=value" items joined by ", ", in the certificate's own
// order (C first as issued). An item whose value holds a comma or a double
// quote, or begins or ends with a blank, is written in double quotes as a
// whole, a quote inside doubled, so a reader that splits at commas keeps it.
std::string SubjectText(const X509* cert);

// One value of the Subject Directory Attributes extension, by the attribute's
// dotted identifier: an object identifier as dotted text, a string as 8-bit
// text in the program's code page. HS_ERR_NOT_FOUND when the certificate
// does not carry it, HS_ERR_CERTIFICATE when the extension does not parse.
int32_t DirectoryAttribute(const X509* cert, const char* attributeOid, std::string& value);

// A certificate time as broken-down UTC.
int32_t BrokenDownTime(const ASN1_TIME* time, HiSecureTime& result);
