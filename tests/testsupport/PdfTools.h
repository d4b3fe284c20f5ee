#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Reading the PDFs the reports write with poppler's tools, so the checks never
// rest on the writer's own idea of what it wrote.

// The tool's standard output; empty (and a test failure message in error)
// when it does not run or fails.
QString RunPoppler(const QString& tool, const QStringList& arguments, QString* error = nullptr);
int PdfPageCount(const QString& pdf);
// Page size in points of that page (1-based).
QSizeF PdfPageSize(const QString& pdf, int page);
// The text of one page (1-based), or of all pages when page is 0, in reading
// order; with layout, line by line as the page shows it (framed table cells
// otherwise may come after the unframed lines between them).
QString PdfText(const QString& pdf, int page = 0, bool layout = false);

// The fonts pdffonts lists: name and whether it is embedded.
struct TPdfFont
{
    QString Name;
    bool Embedded = false;
};
QList<TPdfFont> PdfFonts(const QString& pdf);

// The words of one page with their boxes in points, from pdftotext -bbox.
struct TPdfWord
{
    QString Text;
    QRectF Box;
};
QList<TPdfWord> PdfWords(const QString& pdf, int page);

constexpr double PointsPerMm = 72.0 / 25.4;
