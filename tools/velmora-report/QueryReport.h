#pragma once

#include <QString>
#include <QStringList>

class TCodeRep;
class TDataSet;

// What a listing shows: the rows of a query on a SQLite file, grouped where
// GroupField's value changes when it is given, under a title.
struct TQueryReportOptions
{
    QString DatabaseFile;
    QString Sql;
    QString GroupField; // a column of the query's result; empty: no groups
    QString Title;      // empty: the database file's name
    QString PdfFile;
};

// Builds, on report, a listing of the open data set's rows: an A4 landscape
// page with the title, a header of the column names, one row of framed cells
// per record, a header and footer per group, the row count at the end and
// the page numbers below. Raises Exception for a group field the data set
// does not have and for a column name no report text can refer to.
void BuildQueryReport(TCodeRep& report, TDataSet& rows, const QString& title, const QString& groupField);

// Runs the query on the file (opened read-only) and writes the listing as
// PDF; answers what the listing still had to cut (a word wider than its
// column), one line each, marked on its page. Raises Exception with a
// one-line message on any failure; the PDF file then is as it was before.
QStringList WriteQueryReport(const TQueryReportOptions& options);
