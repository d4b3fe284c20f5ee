#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "platform/report/frxPreparedPages.h"
#include "platform/report/frxTypes.h"

class QPrinter;
class TfrxDataSet;
class TfrxReportPage;
class TfrxStyles;

// A report: its page designs (children, in the order made), a style sheet
// and the data sets its expressions name. PrepareReport lays it out; the
// prepared pages are then shown, printed or written to PDF.
//
// How the bands of a page design print: the report title at the top of its
// first page; page header, then column header, at the top of every page;
// page footer at the bottom of every page; each master data band once per
// record of its data set (or RowCount times without one), each time followed
// by its detail bands (and theirs by their sub-detail bands), which walk
// their own data sets from the first record; the header bands above a data
// band once before its records, the footer bands below it once after; a group
// header wherever its condition's value changes and before the first record,
// its group footer after the group's last record (group footers and footers
// read the fields of that last record); the column footer below the data of
// every page; the report summary after everything. A band that does not fit
// below the bands already on a page starts a new page; a band taller than the
// room left goes on over the next pages, split between lines of its texts
// (the page header, column header and footers are cut instead). A band's
// child band prints right after it. What is still cut (a word wider than its
// box) is marked on the page and listed by Cuts.
class TfrxReport : public QObject
{
    Q_OBJECT
public:
    explicit TfrxReport(QObject* owner = nullptr);
    ~TfrxReport() override;

    TfrxStyles* Styles() const { return FStyles; }
    QList<TfrxReportPage*> Pages() const;
    TfrxPreviewOptions PreviewOptions;

    // Data sets expressions may name besides those of the data bands; not owned.
    void AddDataSet(TfrxDataSet* dataSet);
    // By UserName, letter case ignored: the report's own, then the data bands'.
    TfrxDataSet* FindDataSet(const QString& userName) const;

    // Lays the report out; when a text shows [TotalPages#], further passes
    // until the page count printed is the count made. Raises EfrxReportError for a report that cannot
    // be laid out (closed data set, unknown field, a page without room...).
    void PrepareReport();
    const QList<TfrxPreparedPage>& PreparedPages() const { return FPrepared; }
    // What the prepared pages cut, one line each; empty when nothing is.
    const QStringList& Cuts() const { return FCuts; }

    // Writes the prepared pages (preparing first when nothing is) as PDF with
    // the fonts embedded. The file appears only when complete; raises
    // EfrxReportError when it cannot be written or the report has no pages.
    void ExportToPDF(const QString& fileName);
    // Prints the prepared pages (preparing first when nothing is) on the
    // printer; raises EfrxReportError when there are none or it cannot print.
    void Print(QPrinter& printer);
    // Prepares the report and shows it in the preview window, modal.
    void ShowReport();

private:
    void EnsurePrepared();

    TfrxStyles* FStyles;
    QList<QPointer<TfrxDataSet>> FDataSets;
    QList<TfrxPreparedPage> FPrepared;
    QStringList FCuts;
    bool FIsPrepared = false;
};
