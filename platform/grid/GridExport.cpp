#include "platform/grid/GridExport.h"

#include "platform/data/DataSet.h"
#include "platform/data/FieldTypeKinds.h"
#include "platform/grid/Grid.h"
#include "platform/xls/XlsSheetSeries.h"

#include <QDebug>
#include <QFileInfo>

QString ChangeFileExt(const QString& fileName, const QString& ext)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    return base + u'.' + ext;
}

namespace {

// One cell of a row as its value; a text through the series, which cuts one
// longer than a cell holds.
void WriteNative(TXlsSheetSeries& series, int col, const TcxGridDataController& data, int viewRow,
                 const TcxGridColumn* column)
{
    const QVariant value = data.Value(viewRow, column);
    const TField* field = column->Field();
    if (value.isNull() || !value.isValid()) {
        for (const TXlsSheetSeries::TCell& at : series.Cells(col))
            at.Sheet->WriteBlank(at.Row, at.Col);
        return;
    }
    const TFieldType type =
        field ? field->DataType() : (column->DataBinding().ValueTypeClass == vtBoolean ? ftBoolean : ftString);
    const bool number = IsNumberFieldType(type);
    if (!number && type != ftBoolean && type != ftDate && type != ftDateTime && type != ftTimeStamp) {
        series.WriteText(col, data.DisplayText(viewRow, column));
        return;
    }
    for (const TXlsSheetSeries::TCell& at : series.Cells(col)) {
        if (number)
            at.Sheet->WriteNumber(at.Row, at.Col, value.toDouble());
        else if (type == ftBoolean)
            at.Sheet->WriteBool(at.Row, at.Col, value.toBool());
        else if (type == ftDate)
            at.Sheet->WriteDate(at.Row, at.Col, value.toDate().isValid() ? value.toDate() : value.toDateTime().date());
        else
            at.Sheet->WriteDateTime(at.Row, at.Col, value.toDateTime());
    }
}

} // namespace

QString ExportGridViewToExcel(const QString& fileName, TcxGridTableView& view, bool saveAll, bool nativeFormat,
                              const QString& ext)
{
    const QString path = ChangeFileExt(fileName, ext);
    WriteGridViewXls(path, view, saveAll, nativeFormat);
    return path;
}

void WriteGridViewXls(const QString& path, TcxGridTableView& view, bool saveAll, bool nativeFormat)
{
    QList<TcxGridColumn*> columns;
    for (TcxGridColumn* column : view.VisibleColumns())
        if (column != (view.Preview.Visible ? view.Preview.Column : nullptr))
            columns << column;
    QStringList captions;
    QList<int> widths;
    for (const TcxGridColumn* column : columns) {
        captions << column->Caption();
        widths << column->Width();
    }
    const QString name =
        view.Level() && !view.Level()->Caption.isEmpty() ? view.Level()->Caption : QStringLiteral("Sheet");
    // Columns past a sheet's last continue on a sheet beside it, which
    // repeats the first column so that each row can be told there.
    TXlsWorkbook book;
    TXlsSheetSeries series(book, name, captions, widths, captions.size() > TXlsSheet::MaxColumns ? 1 : 0);
    const TcxGridDataController& data = view.DataController();
    std::vector<bool> selected;
    if (!saveAll) {
        selected.assign(size_t(data.RowCount()), false);
        for (int i = 0; i < view.Controller().SelectedRecordCount(); ++i)
            selected[size_t(view.Controller().SelectedRecords(i).Index())] = true;
    }
    // Groups expanded, in the view's order: a group row is a row of its own
    // holding its text in the first cell; rows keep every column, grouped
    // ones too, so each stands on its own in the sheet.
    for (const TcxGridLine& line : data.ExpandedLines(saveAll ? nullptr : &selected)) {
        series.NextRow();
        if (line.Group >= 0) {
            if (!columns.isEmpty())
                series.WriteText(0, data.GroupRowText(line.Group));
            continue;
        }
        for (int col = 0; col < columns.size(); ++col) {
            if (nativeFormat)
                WriteNative(series, col, data, line.Row, columns[col]);
            else
                series.WriteText(col, data.DisplayText(line.Row, columns[col]));
        }
    }
    // The file is still written; the operator is told what was cut.
    if (const QString warning = series.CutWarning(path); !warning.isEmpty())
        qWarning().noquote() << warning;
    book.SaveToFile(path);
}

QString ExportGridToExcel(const QString& fileName, TcxGrid* grid, bool /*expand*/, bool saveAll, bool nativeFormat,
                          const QString& ext)
{
    // A table view always writes its groups expanded.
    TcxCustomGridView* view = grid ? grid->FocusedView() : nullptr;
    if (!view)
        throw Exception(QStringLiteral("The grid has no view to export"));
    const QString path = ChangeFileExt(fileName, ext);
    view->ExportToXls(path, saveAll, nativeFormat);
    return path;
}
