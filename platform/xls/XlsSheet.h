#pragma once

#include "platform/xls/BiffBuffer.h"
#include "platform/xls/XlsStyles.h"

#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QMap>
#include <QString>

class TXlsSharedStrings;

// One worksheet of a TXlsWorkbook, made by TXlsWorkbook::AddSheet and owned by
// it. Cells are written one at a time, best row by row and left to right: that
// order costs nothing; any other order (or writing a cell twice, where the last
// write wins) is sorted out when the workbook is saved. Rows and columns count
// from 0.
//
// Every refusal raises EXlsError and leaves the sheet as it was: a row at or
// past MaxRows, a column at or past MaxColumns, a text longer than
// MaxTextLength, a date before 1900-01-01 or after 9999-12-31.
class TXlsSheet
{
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 32767;

    TXlsSheet(QString name, TXlsSharedStrings& strings);
    TXlsSheet(const TXlsSheet&) = delete;
    TXlsSheet& operator=(const TXlsSheet&) = delete;

    const QString& Name() const { return FName; }
    // Rows in use: the last written row + 1, 0 while the sheet is empty.
    int RowCount() const { return FHasCells ? FLastRow + 1 : 0; }

    // Width in characters of the digit "0" of the default font (0 to 255).
    void SetColumnWidth(int col, double characters);
    // Width in screen pixels, taking the default font's digit as 7 pixels wide;
    // a negative width counts as 0, and the width is capped at 255 characters.
    void SetColumnWidthPixels(int col, int pixels);

    // An empty text is written as a blank cell: the format's own writers store
    // no empty shared strings, and some readers reject a file that has one.
    void WriteString(int row, int col, const QString& text, TXlsStyle style = TXlsStyle::Normal);
    // Not-a-number and infinities have no cell value: they are written as the #NUM! error.
    void WriteNumber(int row, int col, double value, TXlsStyle style = TXlsStyle::Normal);
    void WriteBool(int row, int col, bool value, TXlsStyle style = TXlsStyle::Normal);
    void WriteBlank(int row, int col, TXlsStyle style = TXlsStyle::Normal);
    // A day number shown as yyyy/mm/dd, and a day with its time shown as
    // yyyy/mm/dd hh:mm:ss (milliseconds kept in the value). The date-time is
    // taken as it reads, without any time-zone conversion.
    void WriteDate(int row, int col, const QDate& date, TXlsStyle style = TXlsStyle::Normal);
    void WriteDateTime(int row, int col, const QDateTime& value, TXlsStyle style = TXlsStyle::Normal);

private:
    friend class TXlsWorkbook;
    // Sorts the cells into row-and-column order and drops overwritten ones.
    void Normalize();
    qint64 SubstreamSize() const;
    void WriteSubstream(QIODevice& out, bool selected) const;
    quint32 StringReferences() const { return FStringCells; }

    void CheckCell(int row, int col) const;
    // Appends a cell record after CheckCell() passed and returns where its
    // value (valueSize bytes after row, column and XF) goes.
    char* BeginCell(quint16 type, quint16 valueSize, int row, int col, quint16 xf);
    QByteArray Head() const;

    QString FName;
    TXlsSharedStrings& FStrings;
    TBiffBuffer FCells;
    QMap<int, quint16> FWidths; // column -> width in 1/256 of a character
    quint32 FStringCells = 0;
    bool FHasCells = false;
    bool FOrdered = true;
    qint32 FLastKey = -1; // row * MaxColumns + col of the last cell written
    int FFirstRow = 0, FLastRow = 0, FFirstCol = 0, FLastCol = 0;
};
