/*
 * Builds one worksheet's BIFF8 substream in memory. Each Write call checks the cell, picks a
 * record for the value and has BeginCell append it to FCells, which also widens the used range and
 * notes whether cells arrived in ascending row-and-column order. Texts go into the shared string
 * table, and the cell keeps only the returned index. Normalize then sorts the records and drops
 * overwritten ones, after which SubstreamSize and WriteSubstream join Head (BOF, column widths,
 * DIMENSIONS), the cell records and Tail (WINDOW2, EOF). Normalize can shrink FCells, so the size
 * must be taken after it for the two to agree.
 */
#include "platform/xls/XlsSheet.h"

#include "platform/xls/CompoundFile.h"
#include "platform/xls/SharedStrings.h"
#include "platform/xls/XlsError.h"

#include <QList>
#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

namespace {
// Subtracting it from a Julian day gives the days since day zero, the count DaySerial turns into
// the format's day numbers.
constexpr qint64 JulianDayOfDayZero = 2415019; // 1899-12-30
constexpr double MSecsPerDay = 86400000.0;
constexpr quint8 ErrorNum = 0x24; // #NUM!

// The 1900 date system counts 1900-01-01 as day 1 and has a 29 February 1900
// that never was, so from 1900-03-01 on its day numbers match days since
// 1899-12-30, and before that they are one less.
std::optional<double> DaySerial(const QDate& date)
{
    if (!date.isValid() || date.year() > 9999)
        return std::nullopt;
    const qint64 days = date.toJulianDay() - JulianDayOfDayZero;
    // From day 61 on, the serial equals the day count, because the phantom 29 February already
    // sits at serial 60.
    if (days >= 61)
        return double(days);
    // Days 2 to 60 come before the phantom day, so each drops by one: day 2 becomes serial 1, and
    // day 60 becomes 59.
    if (days >= 2)
        return double(days - 1);
    // Days before day 2 have no serial in this system, and the caller throws.
    return std::nullopt;
}

// The RK form of a number when it holds the value exactly: a 30-bit integer,
// the top 30 bits of the double, or either of them in hundredths.
std::optional<quint32> RkValue(double value)
{
    // The range of a signed 30-bit integer, -2^29 to 2^29 - 1, which the upper 30 bits of an RK
    // value hold.
    constexpr double MinInt = -536870912.0, MaxInt = 536870911.0;
    // Negative zero would pass the integer test as 0 and lose its sign, so it is left to the
    // 8-byte NUMBER record.
    if (value == 0 && std::signbit(value))
        return std::nullopt;
    // Bit 1 set marks an integer, and bit 0 clear means it is not scaled by 100: 5 becomes (5 <<
    // 2) | 2 = 22.
    if (value >= MinInt && value <= MaxInt && value == std::trunc(value))
        return (quint32(qint32(value)) << 2) | 2;
    const auto bits = std::bit_cast<quint64>(value);
    // The float form keeps only the double's top 30 bits, so it is exact only when the low 34 bits
    // are zero; 0.5 (0x3FE0000000000000) becomes 0x3FE00000 with both flag bits clear.
    if ((bits & 0x3FFFFFFFFull) == 0)
        return quint32(bits >> 32);
    // 12.34 gives 1234, and 1234 / 100 rounds back to 12.34, so it is stored as (1234 << 2) | 3 =
    // 4939; a value whose hundredths do not divide back exactly is refused.
    const double hundredths = std::nearbyint(value * 100);
    if (hundredths >= MinInt && hundredths <= MaxInt && hundredths / 100 == value)
        return (quint32(qint32(hundredths)) << 2) | 3;
    return std::nullopt;
}

QString CellName(int row, int col)
{
    return QStringLiteral("row %1, column %2").arg(row).arg(col);
}
} // namespace

// The sheet keeps a reference to the string table, which must outlive it.
TXlsSheet::TXlsSheet(QString name, TXlsSharedStrings& strings) : FName(std::move(name)), FStrings(strings) {}

void TXlsSheet::SetColumnWidth(int col, double characters)
{
    if (col < 0 || col >= MaxColumns)
        throw EXlsError(QStringLiteral("Column %1 is outside sheet \"%2\", which holds columns 0 to %3")
                            .arg(col)
                            .arg(FName)
                            .arg(MaxColumns - 1));
    // Written negated so that NaN, which fails every comparison, is refused too.
    if (!(characters >= 0 && characters <= 255))
        throw EXlsError(QStringLiteral("A column width of %1 characters is outside 0 to 255").arg(characters));
    // Stored in 1/256 of a character and rounded, so 10.5 characters is 2688; a second call for
    // the same column replaces the first.
    FWidths.insert(col, quint16(std::lround(characters * 256)));
}

void TXlsSheet::SetColumnWidthPixels(int col, int pixels)
{
    // 100 pixels is 14.29 characters, stored as 3657; any width past 1785 pixels reaches the 255
    // cap.
    SetColumnWidth(col, std::min(255.0, std::max(0, pixels) / 7.0));
}

void TXlsSheet::CheckCell(int row, int col) const
{
    if (row < 0 || row >= MaxRows)
        throw EXlsError(QStringLiteral("Row %1 is outside sheet \"%2\", which holds rows 0 to %3")
                            .arg(row)
                            .arg(FName)
                            .arg(MaxRows - 1));
    if (col < 0 || col >= MaxColumns)
        throw EXlsError(QStringLiteral("Column %1 is outside sheet \"%2\", which holds columns 0 to %3")
                            .arg(col)
                            .arg(FName)
                            .arg(MaxColumns - 1));
}

char* TXlsSheet::BeginCell(quint16 type, quint16 valueSize, int row, int col, quint16 xf)
{
    // Orders cells row by row, then by column, and is unique per cell: row 2, column 3 is 515.
    const qint32 key = row * MaxColumns + col;
    // An equal key is a rewrite and a smaller one an out-of-order write; either one leaves work
    // for Normalize.
    if (key <= FLastKey)
        FOrdered = false;
    // Holds the largest key so far, so each later write is compared against every cell written
    // before it.
    FLastKey = std::max(FLastKey, key);
    if (!FHasCells) {
        FFirstRow = FLastRow = row;
        FFirstCol = FLastCol = col;
        FHasCells = true;
    } else {
        FFirstRow = std::min(FFirstRow, row);
        FLastRow = std::max(FLastRow, row);
        FFirstCol = std::min(FFirstCol, col);
        FLastCol = std::max(FLastCol, col);
    }
    // A 4-byte header (type, length), then row, column and XF, then the value; the length field
    // counts everything after the header.
    char* out = FCells.Grow(10 + valueSize);
    qToLittleEndian(type, out);
    qToLittleEndian(quint16(6 + valueSize), out + 2);
    qToLittleEndian(quint16(row), out + 4);
    qToLittleEndian(quint16(col), out + 6);
    qToLittleEndian(xf, out + 8);
    return out + 10;
}

void TXlsSheet::WriteString(int row, int col, const QString& text, TXlsStyle style)
{
    CheckCell(row, col);
    if (text.isEmpty()) {
        WriteBlank(row, col, style);
        return;
    }
    // Refused before Add, so neither the sheet nor the shared table changes.
    if (text.size() > MaxTextLength)
        throw EXlsError(
            QStringLiteral("A text of %1 characters at %2 of sheet \"%3\" is longer than the %4 a cell holds")
                .arg(text.size())
                .arg(CellName(row, col), FName)
                .arg(MaxTextLength));
    // A text already in the table gets its earlier index back.
    const quint32 index = FStrings.Add(text);
    qToLittleEndian(index, BeginCell(Biff::LabelSst, 4, row, col, XlsStyles::CellXf(XlsStyles::General, style)));
    // Counts references for the SST header; Normalize recounts them after it drops overwritten
    // cells.
    ++FStringCells;
}

void TXlsSheet::WriteNumber(int row, int col, double value, TXlsStyle style)
{
    CheckCell(row, col);
    const quint16 xf = XlsStyles::CellXf(XlsStyles::General, style);
    if (!std::isfinite(value)) {
        char* out = BeginCell(Biff::BoolErr, 2, row, col, xf);
        out[0] = char(ErrorNum);
        out[1] = 1; // an error, not a Boolean
    } else if (const auto rk = RkValue(value)) {
        qToLittleEndian(*rk, BeginCell(Biff::Rk, 4, row, col, xf));
    } else {
        qToLittleEndian(value, BeginCell(Biff::Number, 8, row, col, xf));
    }
}

void TXlsSheet::WriteBool(int row, int col, bool value, TXlsStyle style)
{
    CheckCell(row, col);
    char* out = BeginCell(Biff::BoolErr, 2, row, col, XlsStyles::CellXf(XlsStyles::General, style));
    out[0] = value ? 1 : 0;
    out[1] = 0; // a Boolean, not an error
}

void TXlsSheet::WriteBlank(int row, int col, TXlsStyle style)
{
    CheckCell(row, col);
    BeginCell(Biff::Blank, 0, row, col, XlsStyles::CellXf(XlsStyles::General, style));
}

void TXlsSheet::WriteDate(int row, int col, const QDate& date, TXlsStyle style)
{
    CheckCell(row, col);
    const auto serial = DaySerial(date);
    if (!serial)
        throw EXlsError(QStringLiteral("The date %1 at %2 of sheet \"%3\" is outside 1900-01-01 to 9999-12-31")
                            .arg(date.toString(Qt::ISODate), CellName(row, col), FName));
    qToLittleEndian(*serial, BeginCell(Biff::Number, 8, row, col, XlsStyles::CellXf(XlsStyles::Date, style)));
}

void TXlsSheet::WriteDateTime(int row, int col, const QDateTime& value, TXlsStyle style)
{
    CheckCell(row, col);
    const auto serial = DaySerial(value.date());
    if (!serial)
        throw EXlsError(QStringLiteral("The date %1 at %2 of sheet \"%3\" is outside 1900-01-01 to 9999-12-31")
                            .arg(value.toString(Qt::ISODate), CellName(row, col), FName));
    // The time of day becomes the fraction: 18:00 is 64800000 / 86400000 = 0.75, so day serial
    // 45000 at 18:00 becomes 45000.75.
    const double when = *serial + value.time().msecsSinceStartOfDay() / MSecsPerDay;
    qToLittleEndian(when, BeginCell(Biff::Number, 8, row, col, XlsStyles::CellXf(XlsStyles::DateTime, style)));
}

void TXlsSheet::Normalize()
{
    // Cells written in strictly ascending order are already sorted and unique.
    if (FOrdered)
        return;
    struct TCellAt
    {
        qint32 Key;
        qsizetype Offset;
        quint16 Size;
    };
    QList<TCellAt> cells;
    const QByteArray& data = FCells.Data;
    // Steps from record to record by their length fields, and keeps each record's offset and full
    // size, header included.
    for (qsizetype at = 0; at < data.size();) {
        const auto length = qFromLittleEndian<quint16>(data.constData() + at + 2);
        const auto row = qFromLittleEndian<quint16>(data.constData() + at + 4);
        const auto col = qFromLittleEndian<quint16>(data.constData() + at + 6);
        cells.append({row * MaxColumns + col, at, quint16(4 + length)});
        at += 4 + length;
    }
    // Stable, so among writes to one cell the last stays last, and that one is kept.
    std::stable_sort(cells.begin(), cells.end(), [](const TCellAt& a, const TCellAt& b) { return a.Key < b.Key; });
    TBiffBuffer sorted;
    sorted.Data.reserve(data.size());
    // Recounted from the kept cells only, since a dropped string cell no longer refers to the
    // table.
    FStringCells = 0;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // After the stable sort, the writes to one cell sit together in write order, so all but
        // the last of each run are skipped.
        if (i + 1 < cells.size() && cells.at(i + 1).Key == cells.at(i).Key)
            continue;
        const TCellAt& cell = cells.at(i);
        if (qFromLittleEndian<quint16>(data.constData() + cell.Offset) == Biff::LabelSst)
            ++FStringCells;
        sorted.Data.append(data.constData() + cell.Offset, cell.Size);
    }
    // The used range needs no update, because dropping duplicates removes no cell position.
    FCells = std::move(sorted);
    FOrdered = true;
}

QByteArray TXlsSheet::Head() const
{
    TBiffBuffer out;
    qsizetype record = out.BeginRecord(Biff::Bof);
    out.U16(0x0600); // BIFF8
    out.U16(0x0010); // worksheet
    out.U16(0x0DBB); // build
    out.U16(1996);   // build year
    out.U32(0);      // file history
    out.U32(6);      // lowest version that reads every record
    out.EndRecord(record);

    record = out.BeginRecord(Biff::DefColWidth);
    out.U16(8);
    out.EndRecord(record);

    // QMap iterates in column order, giving one COLINFO per set column, each covering just that
    // column.
    for (auto it = FWidths.cbegin(); it != FWidths.cend(); ++it) {
        record = out.BeginRecord(Biff::ColInfo);
        out.U16(quint16(it.key()));
        out.U16(quint16(it.key()));
        out.U16(it.value());
        out.U16(XlsStyles::FirstCellXf);
        out.U16(0); // options: shown
        out.U16(0);
        out.EndRecord(record);
    }

    // Last row and column are stored one past the end: rows 0 to 9 and columns 0 to 3 give 0, 10,
    // 0, 4, and an empty sheet is all zeros.
    record = out.BeginRecord(Biff::Dimensions);
    out.U32(FHasCells ? quint32(FFirstRow) : 0);
    out.U32(FHasCells ? quint32(FLastRow + 1) : 0);
    out.U16(FHasCells ? quint16(FFirstCol) : 0);
    out.U16(FHasCells ? quint16(FLastCol + 1) : 0);
    out.U16(0);
    out.EndRecord(record);
    return out.Data;
}

namespace {
QByteArray Tail(bool selected)
{
    TBiffBuffer out;
    const qsizetype record = out.BeginRecord(Biff::Window2);
    // Grid lines, headings, zeros, automatic grid colour, outline symbols; the
    // first sheet is the selected and shown one.
    out.U16(selected ? 0x06B6 : 0x00B6);
    out.U16(0);  // top row
    out.U16(0);  // left column
    out.U32(64); // grid line colour: automatic
    out.U16(0);
    out.U16(0);
    out.U32(0);
    out.EndRecord(record);
    out.Record(Biff::Eof, {});
    return out.Data;
}
} // namespace

qint64 TXlsSheet::SubstreamSize() const
{
    // Head and Tail are built here only to be measured. Selected changes only a flag value in
    // WINDOW2, so Tail(false) has the size of either, and the total matches what WriteSubstream
    // writes while the sheet is unchanged.
    return Head().size() + FCells.Size() + Tail(false).size();
}

void TXlsSheet::WriteSubstream(QIODevice& out, bool selected) const
{
    // WriteOrThrow raises EXlsError on a short write, and the later parts are then not written.
    WriteOrThrow(out, Head());
    WriteOrThrow(out, FCells.Data);
    WriteOrThrow(out, Tail(selected));
}
