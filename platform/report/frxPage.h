#pragma once

#include <QFont>
#include <QList>
#include <QObject>

#include "platform/report/frxTypes.h"

class TfrxBand;

// Windows paper-size codes the pages know; any other code keeps the paper's
// size as it was. 256 is a user size: set PaperWidth and PaperHeight.
inline constexpr int DMPAPER_LETTER = 1;
inline constexpr int DMPAPER_A3 = 8;
inline constexpr int DMPAPER_A4 = 9;
inline constexpr int DMPAPER_USER = 256;

// Portrait width and height in millimetres of a paper code; false for an
// unknown code and for DMPAPER_USER.
bool PaperSizeOfCode(int code, double& width, double& height);

// One page design of a report: paper, margins, the page font and the bands
// (its children). Prepared, it gives as many pages as its bands need.
class TfrxReportPage : public QObject
{
    Q_OBJECT
public:
    explicit TfrxReportPage(QObject* owner);

    int PaperSize() const { return FPaperSize; }
    // The paper of that code in the current orientation.
    void SetPaperSize(int code);
    TPrinterOrientation Orientation() const { return FOrientation; }
    // Turning the page swaps the paper's width and height.
    void SetOrientation(TPrinterOrientation orientation);

    double PaperWidth = 210; // millimetres
    double PaperHeight = 297;
    double LeftMargin = 10;
    double RightMargin = 10;
    double TopMargin = 10;
    double BottomMargin = 10;
    QFont Font;

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }

    // The bands in the order of their tops.
    QList<TfrxBand*> Bands() const;
    // Printable width and height in screen units.
    double PrintableWidth() const;
    double PrintableHeight() const;

private:
    int FPaperSize = DMPAPER_A4;
    TPrinterOrientation FOrientation = poPortrait;
};
