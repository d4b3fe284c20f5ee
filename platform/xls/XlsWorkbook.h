#pragma once

#include "platform/xls/SharedStrings.h"
#include "platform/xls/XlsSheet.h"

#include <QString>
#include <memory>
#include <vector>

// An Excel 97-2003 workbook (BIFF8 in a compound file) built in memory and
// written in one go:
//
//     TXlsWorkbook book;
//     TXlsSheet& sheet = book.AddSheet(u"名冊"_s);
//     sheet.SetColumnWidthPixels(0, 120);
//     sheet.WriteString(0, 0, u"姓名"_s, TXlsStyle::Bold);
//     sheet.WriteNumber(1, 0, 12.5);
//     book.SaveToFile(path);
//
// Cells are kept in their file form as they are written (about 10 to 18 bytes
// each, texts once in the shared string table), so a grid can stream its rows
// in. A sheet holds TXlsSheet::MaxRows rows; TXlsSheetSeries spreads more over
// further sheets. Errors raise EXlsError with a message for the operator.
class TXlsWorkbook
{
public:
    TXlsWorkbook() = default;
    TXlsWorkbook(const TXlsWorkbook&) = delete;
    TXlsWorkbook& operator=(const TXlsWorkbook&) = delete;

    // Appends a sheet. A name has 1 to 31 characters, none of : \ / ? * [ ]
    // nor a control character nor half of a surrogate pair,
    // does not start or end with an apostrophe and differs from every other
    // sheet's name, ignoring case; otherwise EXlsError.
    TXlsSheet& AddSheet(const QString& name);
    int SheetCount() const { return int(FSheets.size()); }
    TXlsSheet& Sheet(int index) { return *FSheets.at(index); }
    bool HasSheet(const QString& name) const;

    // The reason a sheet name is refused, empty when it is fine.
    QString SheetNameProblem(const QString& name) const;
    // A valid name made from any text: forbidden and control characters
    // become "_", the text is cut to 31 characters (never inside a character
    // of two UTF-16 units), an empty one becomes "Sheet".
    static QString SafeSheetName(const QString& text);
    // The first length UTF-16 units of text, one fewer when the cut would
    // split a surrogate pair.
    static QString LeftWhole(const QString& text, qsizetype length);

    // Writes the workbook to a temporary file in the target's folder and
    // renames it over the target only when all of it is written, so a failure
    // leaves no half-written file (and an older file at the path unchanged).
    // Raises EXlsError naming the path and the reason; a workbook without
    // sheets is refused, as the format needs one.
    void SaveToFile(const QString& path);

private:
    QByteArray Globals(QList<qsizetype>& sheetOffsetFields) const;

    TXlsSharedStrings FStrings;
    std::vector<std::unique_ptr<TXlsSheet>> FSheets;
};
