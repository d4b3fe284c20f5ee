/*
 * Spreads one table over several sheets. The constructor splits the columns past the key columns
 * into bands that each fit on one sheet beside the keys. Each time the current sheets' rows run
 * out, StartSheets adds one sheet per band, with its widths and header. NextRow advances the row
 * that all bands share, and Cells and WriteText then map a table column of that row to its sheet
 * positions, so they must follow NextRow.
 */
#include "platform/xls/XlsSheetSeries.h"

#include "platform/xls/XlsError.h"

#include <algorithm>

namespace {
constexpr int MaxSheetName = 31;
}

const QString TXlsSheetSeries::CutMark = QStringLiteral("…(已截斷)");

TXlsSheetSeries::TXlsSheetSeries(TXlsWorkbook& book, const QString& baseName, QStringList header,
                                 QList<int> columnWidthsPixels, int keyColumns, int columns)
    : FBook(book), FBase(TXlsWorkbook::SafeSheetName(baseName)), FHeader(std::move(header)),
      FWidths(std::move(columnWidthsPixels))
{
    // Because columns defaults to -1, the width falls back to the header and width lists, and
    // never goes below 0.
    const int width = std::max<int>({columns, int(FHeader.size()), int(FWidths.size()), 0});
    FKeys = std::clamp(keyColumns, 0, width);
    if (width > TXlsSheet::MaxColumns && FKeys >= TXlsSheet::MaxColumns)
        throw EXlsError(QStringLiteral("%1 key columns leave no room on a sheet of %2 columns")
                            .arg(FKeys)
                            .arg(TXlsSheet::MaxColumns));
    // The first sheet takes the first 256 columns; each further one the key
    // columns and as many of the rest as fit.
    int next = FKeys;
    // The do-while makes at least one band, so an empty table still gets a sheet; a width of 600
    // with one key column gives bands starting at 1, 256 and 511, holding 255, 255 and 89 columns.
    do {
        const int room = TXlsSheet::MaxColumns - FKeys;
        const int count = std::min(room, width - next);
        FBands.push_back({next, std::max(0, count)});
        next += std::max(0, count);
    } while (next < width);
    StartSheets();
}

QString TXlsSheetSeries::SheetName(int number) const
{
    if (number == 1)
        return FBase;
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    // " (2)" takes 4 characters, so the base is cut to 27.
    return TXlsWorkbook::LeftWhole(FBase, MaxSheetName - suffix.size()) + suffix;
}

void TXlsSheetSeries::StartSheets()
{
    for (TBand& band : FBands) {
        // Numbers run on across calls, so the sheets of the second run of rows are named after
        // those of the first.
        band.Sheet = &FBook.AddSheet(SheetName(FSheetCount + 1));
        ++FSheetCount;
        auto place = [&](int from, int count, int at) {
            for (int c = 0; c < count; ++c) {
                if (from + c < FWidths.size())
                    band.Sheet->SetColumnWidthPixels(at + c, FWidths.at(from + c));
                // Captions go through FitText, so an overlong caption is cut rather than refused.
                if (from + c < FHeader.size())
                    band.Sheet->WriteString(0, at + c, FitText(FHeader.at(from + c)), TXlsStyle::Bold);
            }
        };
        place(0, FKeys, 0);
        // A band's columns follow the keys: with one key column, table column 300 on the band
        // starting at 256 lands on sheet column 45.
        place(band.First, band.Count, FKeys);
    }
    // Row 0 holds the header on every new sheet.
    FNextRow = FHeader.isEmpty() ? 0 : 1;
}

TXlsSheetSeries::TRow TXlsSheetSeries::NextRow()
{
    // Once row 65535 is used, a new run of sheets starts.
    if (FNextRow >= TXlsSheet::MaxRows)
        StartSheets();
    return {FBands.front().Sheet, FNextRow++};
}

QList<TXlsSheetSeries::TCell> TXlsSheetSeries::Cells(int col) const
{
    // The row that NextRow last handed out.
    const int row = FNextRow - 1;
    // A negative col also lands here, and the sheet then refuses it.
    if (col < FKeys) {
        QList<TCell> all;
        for (const TBand& band : FBands)
            all.append({band.Sheet, row, col});
        return all;
    }
    for (const TBand& band : FBands)
        if (col >= band.First && col < band.First + band.Count)
            return {{band.Sheet, row, FKeys + col - band.First}};
    // Past the table's width: where a single sheet would have put it, so
    // that the sheet reports the column as outside.
    return {{FBands.back().Sheet, row, FKeys + col - FBands.back().First}};
}

QString TXlsSheetSeries::FitText(const QString& text, bool* cut)
{
    const bool over = text.size() > TXlsSheet::MaxTextLength;
    if (cut)
        *cut = over;
    if (!over)
        return text;
    return TXlsWorkbook::LeftWhole(text, TXlsSheet::MaxTextLength - CutMark.size()) + CutMark;
}

bool TXlsSheetSeries::WriteText(int col, const QString& text, TXlsStyle style)
{
    bool cut = false;
    const QString fitted = FitText(text, &cut);
    for (const TCell& at : Cells(col))
        at.Sheet->WriteString(at.Row, at.Col, fitted, style);
    // A key-column text written to several sheets counts only once.
    FCutTexts += cut;
    return cut;
}

QString TXlsSheetSeries::CutWarning(const QString& path) const
{
    if (FCutTexts == 0)
        return {};
    return QStringLiteral("%1: %2 text(s) longer than the %3 characters a cell holds were cut, ending with \"%4\"")
        .arg(path)
        .arg(FCutTexts)
        .arg(TXlsSheet::MaxTextLength)
        .arg(CutMark);
}
