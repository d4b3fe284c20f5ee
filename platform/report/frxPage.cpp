/*
 * Looks up paper sizes by code and keeps a report page's paper, orientation and margins
 * consistent. The paper table holds portrait sizes in millimetres. SetPaperSize turns them for the
 * current orientation, and SetOrientation swaps the stored width and height, so the two setters
 * work in either order. Bands are read from the page's direct children.
 */
#include "platform/report/frxPage.h"

#include <algorithm>

#include "platform/report/frxBands.h"

// Searches a table of portrait sizes one entry at a time; inch sizes become millimetres, so code 1
// gives 215.9 by 279.4. The outputs are written only on a match.
bool PaperSizeOfCode(int code, double& width, double& height)
{
    constexpr double inch = 25.4;
    const struct
    {
        int code;
        double width, height;
    } papers[] = {
        {1, 8.5 * inch, 11 * inch},     // Letter
        {2, 8.5 * inch, 11 * inch},     // Letter small
        {3, 11 * inch, 17 * inch},      // Tabloid
        {4, 17 * inch, 11 * inch},      // Ledger
        {5, 8.5 * inch, 14 * inch},     // Legal
        {6, 5.5 * inch, 8.5 * inch},    // Statement
        {7, 7.25 * inch, 10.5 * inch},  // Executive
        {8, 297, 420},                  // A3
        {9, 210, 297},                  // A4
        {10, 210, 297},                 // A4 small
        {11, 148, 210},                 // A5
        {12, 257, 364},                 // B4 (JIS)
        {13, 182, 257},                 // B5 (JIS)
        {14, 8.5 * inch, 13 * inch},    // Folio
        {15, 215, 275},                 // Quarto
        {16, 10 * inch, 14 * inch},     // 10 x 14 in
        {17, 11 * inch, 17 * inch},     // 11 x 17 in
        {18, 8.5 * inch, 11 * inch},    // Note
        {20, 4.125 * inch, 9.5 * inch}, // Envelope #10
        {27, 110, 220},                 // Envelope DL
        {28, 162, 229},                 // Envelope C5
        {34, 176, 250},                 // Envelope B5
    };
    for (const auto& paper : papers) {
        if (paper.code == code) {
            width = paper.width;
            height = paper.height;
            return true;
        }
    }
    return false;
}

TfrxReportPage::TfrxReportPage(QObject* owner) : QObject(owner), Font(QStringLiteral("Arial"), 10) {}

void TfrxReportPage::SetPaperSize(int code)
{
    FPaperSize = code;
    double width = 0;
    double height = 0;
    // An unknown code such as 256 is still stored, but the current width and height stay as they
    // were.
    if (!PaperSizeOfCode(code, width, height))
        return;
    if (FOrientation == poLandscape)
        std::swap(width, height);
    PaperWidth = width;
    PaperHeight = height;
}

void TfrxReportPage::SetOrientation(TPrinterOrientation orientation)
{
    // Without this guard, setting the same orientation twice would swap width and height a second
    // time.
    if (orientation == FOrientation)
        return;
    FOrientation = orientation;
    std::swap(PaperWidth, PaperHeight);
}

QList<TfrxBand*> TfrxReportPage::Bands() const
{
    QList<TfrxBand*> bands = findChildren<TfrxBand*>(Qt::FindDirectChildrenOnly);
    // The sort is stable, so bands with equal Top keep the order findChildren returned them in.
    std::stable_sort(bands.begin(), bands.end(), [](TfrxBand* a, TfrxBand* b) { return a->Top < b->Top; });
    return bands;
}

double TfrxReportPage::PrintableWidth() const
{
    // For example, A4 with 10 mm margins gives (210 - 10 - 10) × 3.77953 ≈ 718.1 screen units.
    return (PaperWidth - LeftMargin - RightMargin) * fr01cm;
}

double TfrxReportPage::PrintableHeight() const
{
    return (PaperHeight - TopMargin - BottomMargin) * fr01cm;
}
