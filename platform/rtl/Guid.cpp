/*
 * Converts TGUID to and from its braced text and its 16 bytes. The text is the bytes in hex. The
 * bytes hold D1, D2 and D3 big-endian and then D4 as stored, so the digits read in field order.
 * StringToGUID checks the frame, turns the digits back into bytes and decodes them with
 * BytesToGUID.
 */
#include "platform/rtl/Guid.h"

#include <QtEndian>

QString GUIDToString(const TGUID& g)
{
    const QByteArray b = GUIDToBytes(g).toHex().toUpper();
    const QString h = QString::fromLatin1(b);
    return u'{' + h.mid(0, 8) + u'-' + h.mid(8, 4) + u'-' + h.mid(12, 4) + u'-' + h.mid(16, 4) + u'-' + h.mid(20, 12) +
           u'}';
}

std::optional<TGUID> StringToGUID(const QString& text)
{
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return std::nullopt;
    for (const int dash : {9, 14, 19, 24})
        if (text.at(dash) != u'-')
            return std::nullopt;
    QString hex = text.mid(1, 36);
    hex.remove(u'-');
    // Non-ASCII characters are tested as 0, which fails, so fromHex never meets a character it
    // would skip.
    for (const QChar c : hex)
        if (!isxdigit(c.unicode() < 128 ? c.unicode() : 0))
            return std::nullopt;
    return BytesToGUID(QByteArray::fromHex(hex.toLatin1()));
}

QByteArray GUIDToBytes(const TGUID& g)
{
    QByteArray out(16, '\0');
    qToBigEndian(g.D1, out.data());
    qToBigEndian(g.D2, out.data() + 4);
    qToBigEndian(g.D3, out.data() + 6);
    memcpy(out.data() + 8, g.D4, 8);
    return out;
}

std::optional<TGUID> BytesToGUID(const QByteArray& bytes)
{
    if (bytes.size() != 16)
        return std::nullopt;
    TGUID g;
    g.D1 = qFromBigEndian<quint32>(bytes.constData());
    g.D2 = qFromBigEndian<quint16>(bytes.constData() + 4);
    g.D3 = qFromBigEndian<quint16>(bytes.constData() + 6);
    memcpy(g.D4, bytes.constData() + 8, 8);
    return g;
}
