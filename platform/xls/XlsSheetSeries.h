#pragma once

#include "platform/xls/XlsWorkbook.h"

#include <QList>
#include <QStringList>

// Rows of one table spread over as many sheets as they need. The first sheet
// is named baseName, the next ones "baseName (2)", "baseName (3)" ...; the
// base is cut so that every name stays within 31 characters, and made valid
// with TXlsWorkbook::SafeSheetName. Each sheet starts with the header
// captions in bold on row 0 and the given column widths (pixels), so data rows
// are rows 1 to 65535 of every sheet (0 to 65535 without a header).
//
//     TXlsSheetSeries series(book, caption, captions, widths);
//     for (each record) {
//         const TXlsSheetSeries::TRow at = series.NextRow();
//         at.Sheet->WriteString(at.Row, 0, text); ...
//     }
//
// The series refers to the workbook and must not outlive it.
class TXlsSheetSeries
{
public:
    struct TRow
    {
        TXlsSheet* Sheet;
        int Row;
    };

    TXlsSheetSeries(TXlsWorkbook& book, const QString& baseName, QStringList header,
                    QList<int> columnWidthsPixels = {});

    // Where the next data row goes; starts a further sheet when the current one is full.
    TRow NextRow();
    // Sheets made so far: the first is made at construction, so an empty table still has its header.
    int SheetCount() const { return FSheetCount; }
    TXlsSheet& CurrentSheet() { return *FSheet; }

private:
    void StartSheet();
    QString SheetName(int number) const;

    TXlsWorkbook& FBook;
    QString FBase;
    QStringList FHeader;
    QList<int> FWidths;
    TXlsSheet* FSheet = nullptr;
    int FSheetCount = 0;
    int FNextRow = 0;
};
