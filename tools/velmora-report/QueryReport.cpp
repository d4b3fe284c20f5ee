/*
 * Lays out, in code, a PDF listing of a query's rows and writes it. BuildQueryReport rejects
 * unusable column names, adds five text styles, registers the data set under the name in RowsName
 * and fills one A4 landscape page with bands in order: title, column header, an optional group
 * header, a master data band with one cell per column, an optional group footer, a summary with
 * the record count, and page numbers. Every cell refers to its field as [Rows."name"], so the
 * expressions depend on UserName matching RowsName. WriteQueryReport opens the file, runs the
 * query, builds the listing, exports it and returns its cuts.
 */
#include "tools/velmora-report/QueryReport.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "platform/data/SqlDataSet.h"
#include "platform/data/SqliteFile.h"
#include "platform/report/frxDBDataset.h"
#include "platform/report/frxStyles.h"
#include "toolkit/uCodeRep.h"

namespace {

// Used both as the data set's UserName and inside every field expression; the two must agree for
// the cells to resolve.
const QString RowsName = QStringLiteral("Rows");

QString FieldExpression(const QString& fieldName)
{
    // A field "total" gives [Rows."total"].
    return QStringLiteral("[%1.\"%2\"]").arg(RowsName, fieldName);
}

// Left and width come already in report units; only the height is given in millimetres and scaled
// by fr01cm.
TfrxMemoView* AddText(TfrxBand* band, const QString& text, const QString& style, double left, double width,
                      double heightMm)
{
    auto* memo = new TfrxMemoView(band);
    memo->Text = text;
    memo->Style = style;
    memo->Left = left;
    memo->Width = width;
    memo->Height = heightMm * fr01cm;
    return memo;
}

TfrxHAlign HAlignOf(TAlignment alignment)
{
    // taLeftJustify and any value not listed fall through to haLeft.
    switch (alignment) {
    case taRightJustify:
        return haRight;
    case taCenter:
        return haCenter;
    case taLeftJustify:
        break;
    }
    return haLeft;
}

} // namespace

void BuildQueryReport(TCodeRep& report, TDataSet& rows, const QString& title, const QString& groupField)
{
    const QList<TField*>& fields = rows.Fields();
    if (fields.isEmpty())
        throw Exception(QStringLiteral("the query returns no columns"));
    QStringList names;
    for (const TField* field : fields) {
        // A report text names its field as [Rows."name"]: these characters
        // cannot stand in it.
        if (field->FieldName().contains(QRegularExpression(QStringLiteral(R"(["\[\]])"))))
            throw Exception(QStringLiteral("column %1 has a name a report cannot refer to; rename it with AS")
                                .arg(field->FieldName()));
        names.append(field->FieldName());
    }
    const TField* group = nullptr;
    if (!groupField.isEmpty()) {
        // The names gathered above are reused to list the real columns when the group field is
        // missing.
        group = rows.FindField(groupField);
        if (!group)
            throw Exception(QStringLiteral("--group: the query's result has no column \"%1\" (it has %2)")
                                .arg(groupField, names.join(QStringLiteral(", "))));
    }

    report.AddStyle(QStringLiteral("Title"), 16, fsBold, false);
    report.AddStyle(QStringLiteral("Header"), 10, fsBold, true);
    // Header and Cell are the only styles whose last argument is true; they are the styles of the
    // column cells.
    report.AddStyle(QStringLiteral("Cell"), 10, 0, true);
    report.AddStyle(QStringLiteral("Group"), 11, fsBold, false);
    report.AddStyle(QStringLiteral("Text"), 10, 0, false);
    TfrxDBDataset* data = report.NewDataSet(&rows);
    data->UserName = RowsName;

    TCodeReportPage* page = report.NewA4LandscapePage();
    const double width = report.PageWidth * fr01cm;
    // The page width is split evenly among the columns: with 4 columns each cell is a quarter
    // wide, and cell i starts at i * cellWidth.
    const double cellWidth = width / double(fields.size());

    TfrxMemoView* heading = AddText(page->NewTitleBand(14), title, QStringLiteral("Title"), 0, width, 10);
    heading->HAlign = haCenter;
    // The title grows to the height of its text, so a long title wraps instead of being cut.
    heading->StretchMode = smActualHeight;

    TfrxColumnHeader* columns = page->NewColumnHeaderBand(8);
    for (qsizetype index = 0; index < fields.size(); ++index) {
        TfrxMemoView* cell =
            AddText(columns, fields[index]->DisplayLabel(), QStringLiteral("Header"), index * cellWidth, cellWidth, 8);
        cell->HAlign = haCenter;
        cell->StretchMode = smMaxHeight;
    }
    if (group) {
        TfrxGroupHeader* header = page->NewGroupHeaderBand(9);
        // The condition names the field without brackets, unlike the cell expressions; groups
        // break where its value changes, so the query's ORDER BY decides which rows fall together.
        header->Condition = QStringLiteral("%1.\"%2\"").arg(RowsName, group->FieldName());
        // The group's text is its label, a full-width colon and the field's value, across the
        // whole page width.
        AddText(header, group->DisplayLabel() + QStringLiteral("：") + FieldExpression(group->FieldName()),
                QStringLiteral("Group"), 0, width, 8)
            ->VAlign = vaBottom;
    }
    TfrxMasterData* master = page->NewMasterDataBand(data);
    for (qsizetype index = 0; index < fields.size(); ++index) {
        // Every cell of a row as tall as the row's tallest, so the frames line up.
        TfrxMemoView* cell = AddText(master, FieldExpression(fields[index]->FieldName()), QStringLiteral("Cell"),
                                     index * cellWidth, cellWidth, 7);
        cell->HAlign = HAlignOf(fields[index]->Alignment());
        cell->StretchMode = smMaxHeight;
    }
    // The footer repeats the group's label and value, so each group is closed under the same name
    // it opened with.
    if (group)
        AddText(page->NewGroupFooterBand(9),
                QStringLiteral("以上 ") + group->DisplayLabel() + QStringLiteral("：") +
                    FieldExpression(group->FieldName()),
                QStringLiteral("Text"), 0, width, 8);
    // RecordCount is read while the report is built, so the summary states the count the open data
    // set had at that point.
    AddText(page->NewReportSummaryBand(0), QStringLiteral("共 %1 筆").arg(rows.RecordCount()), QStringLiteral("Text"),
            0, width, 8);
    page->NewPageNumFooter();
}

QStringList WriteQueryReport(const TQueryReportOptions& options)
{
    // Only used for the default title, which is the bare file name: "/data/sales.db" gives
    // "sales.db".
    const QFileInfo file(options.DatabaseFile);
    TReadOnlySqliteFile connection(options.DatabaseFile);
    {
        TSqlDataSet rows;
        rows.ConnectionName = connection.ConnectionName();
        rows.SetSQL(options.Sql);
        rows.Open();
        TCodeRep report;
        BuildQueryReport(report, rows, options.Title.isEmpty() ? file.fileName() : options.Title, options.GroupField);
        report.ExportToPDF(options.PdfFile);
        // Cuts are read after the export, once the layout has decided what it had to cut.
        return report.Cuts();
    }
}
