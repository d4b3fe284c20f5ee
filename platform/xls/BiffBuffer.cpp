/*
 * Appends BIFF records and the pieces of XLUnicodeStrings to the buffer. A record opened by
 * BeginRecord gets a zero length, which EndRecord patches in once the body is written; EndRecord
 * throws when the body passes the per-record limit.
 */
#include "platform/xls/BiffBuffer.h"

#include "platform/xls/XlsError.h"

void TBiffBuffer::Record(quint16 type, const QByteArray& body)
{
    U16(type);
    U16(quint16(body.size()));
    Data.append(body);
}

qsizetype TBiffBuffer::BeginRecord(quint16 type)
{
    U16(type);
    U16(0);
    return Data.size();
}

void TBiffBuffer::EndRecord(qsizetype dataStart)
{
    const qsizetype length = Data.size() - dataStart;
    if (length > Biff::MaxRecordData)
        throw EXlsError(QStringLiteral("A record of %1 bytes exceeds the format's limit").arg(length));
    // dataStart - 2 is the length field that BeginRecord wrote as zero.
    qToLittleEndian(quint16(length), Data.data() + dataStart - 2);
}

bool TBiffBuffer::FitsLatin1(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

void TBiffBuffer::Characters(QStringView text, bool latin1)
{
    // A single Grow covers the whole text, and the pointer is used before any further append.
    char* out = Grow(text.size() * (latin1 ? 1 : 2));
    if (latin1) {
        for (QChar c : text)
            *out++ = char(c.unicode());
    } else {
        for (QChar c : text) {
            qToLittleEndian(c.unicode(), out);
            out += 2;
        }
    }
}

void TBiffBuffer::ShortUnicodeString(const QString& text)
{
    const bool latin1 = FitsLatin1(text);
    U8(quint8(text.size()));
    // The option byte is 0 for one-byte characters and 1 for UTF-16.
    U8(latin1 ? 0 : 1);
    Characters(text, latin1);
}

void TBiffBuffer::UnicodeString(const QString& text)
{
    const bool latin1 = FitsLatin1(text);
    U16(quint16(text.size()));
    U8(latin1 ? 0 : 1);
    Characters(text, latin1);
}
