/*
 * Builds the subject text that both certificate readers share. A fixed table maps dotted
 * identifiers to short type names, and SubjectTypeName looks names up in it. Each reader calls
 * AppendSubjectItem once per attribute, in certificate order, and it adds one item, quoted where
 * needed, after a ", " separator.
 */
#include "cardlib/HiSecure/CertReader.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The attribute types subjects use, by the short names certificate tools print.
constexpr std::pair<const char*, const char*> SubjectTypes[] = {
    {"2.5.4.3", "CN"},
    {"2.5.4.4", "SN"},
    {"2.5.4.5", "serialNumber"},
    {"2.5.4.6", "C"},
    {"2.5.4.7", "L"},
    {"2.5.4.8", "ST"},
    {"2.5.4.9", "street"},
    {"2.5.4.10", "O"},
    {"2.5.4.11", "OU"},
    {"2.5.4.12", "title"},
    {"2.5.4.13", "description"},
    {"2.5.4.15", "businessCategory"},
    {"2.5.4.17", "postalCode"},
    {"2.5.4.18", "postOfficeBox"},
    {"2.5.4.20", "telephoneNumber"},
    {"2.5.4.41", "name"},
    {"2.5.4.42", "GN"},
    {"2.5.4.43", "initials"},
    {"2.5.4.44", "generationQualifier"},
    {"2.5.4.46", "dnQualifier"},
    {"2.5.4.65", "pseudonym"},
    {"2.5.4.72", "role"},
    {"2.5.4.97", "organizationIdentifier"},
    {"0.9.2342.19200300.100.1.1", "UID"},
    {"0.9.2342.19200300.100.1.25", "DC"},
    {"1.2.840.113549.1.9.1", "emailAddress"},
    {"1.2.840.113549.1.9.2", "unstructuredName"},
    {"1.3.6.1.4.1.311.60.2.1.1", "jurisdictionL"},
    {"1.3.6.1.4.1.311.60.2.1.2", "jurisdictionST"},
    {"1.3.6.1.4.1.311.60.2.1.3", "jurisdictionC"},
};

// Only the value decides quoting. A blank inside the value, as in "a b", needs none, but one at
// either end does.
bool NeedsQuotes(const std::string& value)
{
    return value.find_first_of(",\"") != std::string::npos ||
           (!value.empty() && (value.front() == ' ' || value.back() == ' '));
}

} // namespace

std::string SubjectTypeName(const std::string& dottedOid)
{
    const auto it = std::find_if(std::begin(SubjectTypes), std::end(SubjectTypes),
                                 [&](const auto& type) { return dottedOid == type.first; });
    // Linear search of the table. An identifier not in it, the empty one included, comes back
    // unchanged.
    return it != std::end(SubjectTypes) ? std::string(it->second) : dottedOid;
}

void AppendSubjectItem(std::string& text, const std::string& dottedOid, const std::string& utf8Value)
{
    std::string item = SubjectTypeName(dottedOid) + '=' + utf8Value;
    if (NeedsQuotes(utf8Value)) {
        std::string quoted = "\"";
        // The whole item is wrapped, type name included. O=A, B becomes "O=A, B", and O=say "hi"
        // becomes "O=say ""hi""".
        for (const char c : item)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        item = quoted + '"';
    }
    // The first item gets no separator, so the text never starts with ", ".
    if (!text.empty())
        text += ", ";
    text += item;
}
