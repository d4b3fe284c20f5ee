#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// The 128-bit identifier: a 32-bit field, two 16-bit fields and eight bytes.
struct TGUID
{
    quint32 D1 = 0;
    quint16 D2 = 0;
    quint16 D3 = 0;
    quint8 D4[8] = {};

    friend bool operator==(const TGUID&, const TGUID&) = default;
    bool IsNull() const { return *this == TGUID{}; }
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal digits.
QString GUIDToString(const TGUID& guid);
// Accepts the braced form in either case; nothing else.
std::optional<TGUID> StringToGUID(const QString& text);
// The 16 bytes in the order the text form reads (the fields big-endian).
QByteArray GUIDToBytes(const TGUID& guid);
std::optional<TGUID> BytesToGUID(const QByteArray& bytes);
