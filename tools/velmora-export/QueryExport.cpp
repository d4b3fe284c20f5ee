/*
 * Opens the SQLite file read-only, runs the query into a TSqlDataSet bound to a TDataSource, and
 * builds one view on it: a record grid, a pivot grid or a DB tree list, inside a layout control on
 * a shown off-screen widget. It then saves the view as xls or prints it to PDF through that view's
 * own path. Field names from the options are resolved by NamedField, which throws an error listing
 * the columns that exist. Only the PDF paths return cut lines; the xls paths return an empty list.
 */
#include "tools/velmora-export/QueryExport.h"

#include "platform/data/SqlDataSet.h"
#include "platform/data/SqliteFile.h"
#include "platform/dataviews/ViewExport.h"
#include "platform/grid/GridExport.h"
#include "toolkit/uLayOutGrid.h"
#include "toolkit/uLayOutShared.h"
#include "toolkit/uLayOutViews.h"

#include <QWidget>

namespace {

// The field of the query's result that an option names.
const TField* NamedField(const TDataSet& rows, const QString& option, const QString& name)
{
    // FindField gives null for an unknown name; the error then lists every column in the query's
    // order, e.g. "(it has id, name)".
    if (const TField* field = rows.FindField(name))
        return field;
    QStringList names;
    for (const TField* field : rows.Fields())
        names << field->FieldName();
    throw Exception(QStringLiteral("%1: the query's result has no column \"%2\" (it has %3)")
                        .arg(option, name, names.join(QStringLiteral(", "))));
}

// psBestFit is in all four combinations; landscape and fit only add psLandScape and psFit to it.
TevPrintStyles PrintStylesOf(const TQueryExportOptions& options)
{
    // Widths fitted to the texts first: a printout has no scroll bar to
    // reach a cut text with.
    if (options.Landscape && options.Fit)
        return {psLandScape, psBestFit, psFit};
    if (options.Landscape)
        return {psLandScape, psBestFit};
    if (options.Fit)
        return {psBestFit, psFit};
    return {psBestFit};
}

QStringList ExportGrid(TevLayoutGroup& group, TDataSource& source, const TDataSet& rows,
                       const TQueryExportOptions& options)
{
    TevGrid* grid = group.NewGrid(avClient, ahClient, 0, 0);
    TevRecordGridView* view = grid->NewRecordView(&source, true);
    view->BeginUpdate();
    // Each named column gets its position in the list as its group index: "--group a,b" gives a
    // index 0 and b index 1.
    for (int i = 0; i < options.Group.size(); ++i) {
        TcxGridColumn* column = view->GetColumn(NamedField(rows, QStringLiteral("--group"), options.Group[i]));
        // A field the result has but the view shows no column for gives null here, which is
        // reported separately from an unknown field.
        if (!column)
            throw Exception(QStringLiteral("--group: the column \"%1\" is not shown").arg(options.Group[i]));
        column->SetGroupIndex(i);
    }
    view->EndUpdate();
    if (!options.XlsFile.isEmpty()) {
        // ExportCommand has already checked that XlsFile ends in .xls, matching the "xls"
        // extension passed here.
        ExportGridToExcel(options.XlsFile, grid, true, true, evXlsNativeFormat, QStringLiteral("xls"));
        return {};
    }
    const TevPrintAction* action = view->NewPrintAction(options.Paper, PrintStylesOf(options));
    const auto link = view->NewReportLink(*action);
    link->PrintToPdf(options.PdfFile);
    // The cuts come from the report link that did the printing.
    return link->Cuts;
}

QStringList ExportPivot(TevLayoutGroup& group, TDataSource& source, const TDataSet& rows,
                        const TPivotExportLayout& layout, const TQueryExportOptions& options)
{
    const QString option = QStringLiteral("--pivot");
    TevDBPivotGrid* grid = group.NewPivotGrid(avClient, ahClient, &source);
    grid->BeginUpdate();
    // Row and column fields get stSum only because AddField takes a summary; the chosen summary
    // type is applied to the data fields alone.
    for (const QString& name : layout.Rows)
        grid->AddField(NamedField(rows, option, name), faRow, stSum);
    for (const QString& name : layout.Columns)
        grid->AddField(NamedField(rows, option, name), faColumn, stSum);
    for (const TPivotDataField& data : layout.Data)
        grid->AddField(NamedField(rows, option, data.Field), faData, data.Summary);
    grid->EndUpdate();
    // The expansion comes after EndUpdate, once all fields are in place, so the output shows every
    // group expanded.
    grid->ExpandAll();
    if (!options.XlsFile.isEmpty()) {
        SavePivotXls(*grid, options.XlsFile);
        return {};
    }
    return grid->PrintJob(options.Paper, PrintStylesOf(options)).PrintToPdf(options.PdfFile).Cuts;
}

QStringList ExportTree(TevLayoutGroup& group, TDataSource& source, const TDataSet& rows,
                       const TTreeExportLayout& layout, const TQueryExportOptions& options)
{
    const QString option = QStringLiteral("--tree");
    TevDBTreeList* list = group.NewDBTreeList(avClient, ahClient, &source, NamedField(rows, option, layout.KeyField),
                                              NamedField(rows, option, layout.ParentField));
    // The export takes every node; the printout the rows the tree shows.
    list->FullExpand();
    if (!options.XlsFile.isEmpty()) {
        SaveTreeListXls(*list, options.XlsFile);
        return {};
    }
    return list->PrintJob(options.Paper, PrintStylesOf(options)).PrintToPdf(options.PdfFile).Cuts;
}

} // namespace

// Matching is exact and case-sensitive: "Sum" or "average" give nullopt, and "avg" maps to
// stAverage.
std::optional<TcxPivotGridSummaryType> SummaryTypeOf(const QString& name)
{
    if (name == QLatin1String("sum"))
        return stSum;
    if (name == QLatin1String("count"))
        return stCount;
    if (name == QLatin1String("min"))
        return stMin;
    if (name == QLatin1String("max"))
        return stMax;
    if (name == QLatin1String("avg"))
        return stAverage;
    return std::nullopt;
}

QStringList WriteQueryExport(const TQueryExportOptions& options)
{
    // The connection is declared before rows and source, so it is destroyed after them.
    TReadOnlySqliteFile connection(options.DatabaseFile);
    TSqlDataSet rows;
    rows.ConnectionName = connection.ConnectionName();
    rows.SetSQL(options.Sql);
    rows.Open();
    TDataSource source;
    // The inner block ends the window, and with it the views, before source, rows and connection,
    // which are declared earlier.
    source.SetDataSet(&rows);
    {
        // A window on no screen: the views measure and export as they do on
        // one (the tree list exports only while it is shown).
        QWidget window;
        window.resize(1200, 800);
        TevLayOutControl* layout = TevLayOutControl::CreateByOwner(&window);
        window.show();
        // Pivot is tried first, then tree, then the grid; ExportCommand does not allow both pivot
        // and tree at once.
        if (options.Pivot)
            return ExportPivot(*layout->Group(), source, rows, *options.Pivot, options);
        if (options.Tree)
            return ExportTree(*layout->Group(), source, rows, *options.Tree, options);
        return ExportGrid(*layout->Group(), source, rows, options);
    }
}
