#pragma once

#include "platform/pivot/PivotTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A data field of a pivot: its field and what it shows per group.
struct TPivotDataField
{
    QString Field;
    TcxPivotGridSummaryType Summary = stSum;
};

struct TPivotExportLayout
{
    QStringList Rows;
    QStringList Columns;
    QList<TPivotDataField> Data;
};

struct TTreeExportLayout
{
    QString KeyField;
    QString ParentField;
};

// What velmora-export writes: the rows of a query on a SQLite file as a
// grid view shows them, or as a pivot grid or a tree list when one of those
// layouts is given; into an xls workbook or a PDF printout.
struct TQueryExportOptions
{
    QString DatabaseFile;
    QString Sql;
    QString XlsFile; // one of these two
    QString PdfFile;
    int Paper = 9; // a Windows paper code
    bool Landscape = false;
    bool Fit = false;
    QStringList Group; // the grid's grouping columns, in order
    std::optional<TPivotExportLayout> Pivot;
    std::optional<TTreeExportLayout> Tree;
};

// Runs the query on the file (opened read-only), loads the rows into the
// view and saves it through the view's own xls or print path; answers what
// the printout still had to cut (a word wider than the page), one line each,
// marked on its page. Raises Exception with a one-line message on any
// failure; the output file then is as it was before.
QStringList WriteQueryExport(const TQueryExportOptions& options);

// "sum", "count", "min", "max", "avg" as a summary type; none for another text.
std::optional<TcxPivotGridSummaryType> SummaryTypeOf(const QString& name);
