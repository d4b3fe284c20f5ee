#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

// Record types of the BIFF8 workbook stream that the writer uses.
namespace Biff {
constexpr quint16 Eof = 0x000A;
constexpr quint16 DateMode = 0x0022;
constexpr quint16 Continue = 0x003C;
constexpr quint16 Window1 = 0x003D;
constexpr quint16 CodePage = 0x0042;
constexpr quint16 DefColWidth = 0x0055;
constexpr quint16 ColInfo = 0x007D;
constexpr quint16 BoundSheet = 0x0085;
constexpr quint16 Font = 0x0031;
constexpr quint16 Xf = 0x00E0;
constexpr quint16 Sst = 0x00FC;
constexpr quint16 LabelSst = 0x00FD;
constexpr quint16 ExtSst = 0x00FF;
constexpr quint16 Dimensions = 0x0200;
constexpr quint16 Blank = 0x0201;
constexpr quint16 Number = 0x0203;
constexpr quint16 BoolErr = 0x0205;
constexpr quint16 Window2 = 0x023E;
constexpr quint16 Rk = 0x027E;
constexpr quint16 Style = 0x0293;
constexpr quint16 Format = 0x041E;
constexpr quint16 Bof = 0x0809;

// The most data one record carries; longer content goes on in CONTINUE records.
constexpr int MaxRecordData = 8224;
} // namespace Biff

// A growing piece of the workbook stream with little-endian appends.
class TBiffBuffer
{
public:
    QByteArray Data;

    qsizetype Size() const { return Data.size(); }
    void U8(quint8 value) { Data.append(char(value)); }
    void U16(quint16 value) { Append(value); }
    void U32(quint32 value) { Append(value); }
    void F64(double value) { Append(value); }
    // A record with a fixed, already encoded body.
    void Record(quint16 type, const QByteArray& body);
    // Opens a record whose length is filled in by EndRecord(); returns where its data starts.
    qsizetype BeginRecord(quint16 type);
    void EndRecord(qsizetype dataStart);
    // Characters of an XLUnicodeString: one byte each when all fit in Latin-1, else UTF-16LE.
    static bool FitsLatin1(const QString& text);
    // Appends n bytes to be filled in through the returned pointer (valid until the next append).
    char* Grow(qsizetype n)
    {
        const qsizetype at = Data.size();
        Data.resize(at + n);
        return Data.data() + at;
    }
    void Characters(QStringView text, bool latin1);
    // A string with a 1-byte (short) or 2-byte length, its option byte and its characters.
    void ShortUnicodeString(const QString& text);
    void UnicodeString(const QString& text);

private:
    template <typename T> void Append(T value) { qToLittleEndian(value, Grow(sizeof(T))); }
};
