#pragma once

#include "platform/xls/XlsWorkbook.h"

#include <QList>
#include <QStringList>
#include <vector>

// A table of any size spread over as many sheets as it needs. Rows past a
// sheet's last row continue on a further sheet; columns past a sheet's last
// column continue on a further sheet beside it, which repeats the table's
// first keyColumns columns so that each row can still be told apart there.
// The first sheet is named baseName, the next ones "baseName (2)",
// "baseName (3)" ...; the base is cut so that every name stays within 31
// characters, and made valid with TXlsWorkbook::SafeSheetName. Each sheet
// starts with its header captions in bold on row 0 and the given column
// widths (pixels), so data rows are rows 1 to 65535 of every sheet (0 to
// 65535 without a header). The sheets of one run of rows come next to each
// other: rows 1 to 65535 columns 1 to 256, then the same rows' further
// columns, then the next rows.
//
//     TXlsSheetSeries series(book, caption, captions, widths, 1);
//     for (each record) {
//         series.NextRow();
//         for (each column c)
//             for (const TXlsSheetSeries::TCell& at : series.Cells(c))
//                 at.Sheet->WriteNumber(at.Row, at.Col, value);
//         series.WriteText(c, text); // the same for a text, cut to fit
//     }
//
// The series refers to the workbook and must not outlive it.
class TXlsSheetSeries
{
public:
    struct TRow
    {
        TXlsSheet* Sheet; // the sheet of the row's first columns
        int Row;
    };
    struct TCell
    {
        TXlsSheet* Sheet;
        int Row;
        int Col;
    };

    // What a text longer than a cell holds ends with, after its first part.
    static const QString CutMark;

    // Without a header, columns is the table's width (for the sheets across).
    TXlsSheetSeries(TXlsWorkbook& book, const QString& baseName, QStringList header, QList<int> columnWidthsPixels = {},
                    int keyColumns = 0, int columns = -1);

    // Where the next data row goes; starts further sheets when the current ones are full.
    TRow NextRow();
    // Where column col of the current row goes: one place, or one on every
    // sheet across for a key column.
    QList<TCell> Cells(int col) const;
    // Writes text to column col of the current row, cut to what a cell holds
    // (ending with CutMark) when it is longer; a cut is counted and answered.
    bool WriteText(int col, const QString& text, TXlsStyle style = TXlsStyle::Normal);
    // A text cut to what a cell holds, ending with CutMark, or text itself.
    static QString FitText(const QString& text, bool* cut = nullptr);

    // Sheets made so far: the first ones are made at construction, so an empty table still has its header.
    int SheetCount() const { return FSheetCount; }
    // Sheets side by side that one run of rows needs.
    int SheetsAcross() const { return int(FBands.size()); }
    // Texts cut by WriteText so far.
    int CutTexts() const { return FCutTexts; }
    // What to tell the operator about the cut texts of the file at path;
    // empty when none was cut.
    QString CutWarning(const QString& path) const;

private:
    struct TBand
    {
        int First; // the table's first column past the key columns on this sheet
        int Count; // how many of them
        TXlsSheet* Sheet = nullptr;
    };
    void StartSheets();
    QString SheetName(int number) const;

    TXlsWorkbook& FBook;
    QString FBase;
    QStringList FHeader;
    QList<int> FWidths;
    int FKeys = 0;
    std::vector<TBand> FBands;
    int FSheetCount = 0;
    int FNextRow = 0;
    int FCutTexts = 0;
};
