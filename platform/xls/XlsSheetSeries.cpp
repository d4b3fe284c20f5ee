#include "platform/xls/XlsSheetSeries.h"

#include "platform/xls/XlsError.h"

namespace {
constexpr int MaxSheetName = 31;
}

TXlsSheetSeries::TXlsSheetSeries(TXlsWorkbook& book, const QString& baseName, QStringList header,
                                 QList<int> columnWidthsPixels)
    : FBook(book), FBase(TXlsWorkbook::SafeSheetName(baseName)), FHeader(std::move(header)),
      FWidths(std::move(columnWidthsPixels))
{
    if (FHeader.size() > TXlsSheet::MaxColumns || FWidths.size() > TXlsSheet::MaxColumns)
        throw EXlsError(QStringLiteral("A sheet holds at most %1 columns").arg(TXlsSheet::MaxColumns));
    StartSheet();
}

QString TXlsSheetSeries::SheetName(int number) const
{
    if (number == 1)
        return FBase;
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    return FBase.left(MaxSheetName - suffix.size()) + suffix;
}

void TXlsSheetSeries::StartSheet()
{
    FSheet = &FBook.AddSheet(SheetName(FSheetCount + 1));
    ++FSheetCount;
    for (int col = 0; col < FWidths.size(); ++col)
        FSheet->SetColumnWidthPixels(col, FWidths.at(col));
    for (int col = 0; col < FHeader.size(); ++col)
        FSheet->WriteString(0, col, FHeader.at(col), TXlsStyle::Bold);
    FNextRow = FHeader.isEmpty() ? 0 : 1;
}

TXlsSheetSeries::TRow TXlsSheetSeries::NextRow()
{
    if (FNextRow >= TXlsSheet::MaxRows)
        StartSheet();
    return {FSheet, FNextRow++};
}
