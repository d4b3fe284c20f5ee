#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The system's converter between a code page and Unicode, one per backend
// folder; AnsiText builds its substitution rules on it. Not for use outside
// platform/rtl.
namespace AnsiCodec {

bool Available(int codePage);
// Empty when a character of the text has no form in the code page.
std::optional<QByteArray> Encode(int codePage, QStringView text);
// Bytes that are not valid in the code page become U+FFFD.
QString Decode(int codePage, const QByteArray& bytes);

} // namespace AnsiCodec
