/*
 * Maps Windows paper codes to Qt page sizes, and applies a size, an orientation and fixed margins
 * to a paged device.
 */
#include "platform/print/PrintTypes.h"

#include <QPagedPaintDevice>

QPageSize PageSizeOfPaper(int dmPaper)
{
    switch (dmPaper) {
    // Both codes give the same page size.
    case 1: // Letter
    case 2: // Letter small
        return QPageSize(QPageSize::Letter);
    case 3:
        return QPageSize(QPageSize::Tabloid);
    case 4:
        return QPageSize(QPageSize::Ledger);
    case 5:
        return QPageSize(QPageSize::Legal);
    case 6:
        // Built from its inches with its own name instead of a predefined size id.
        return QPageSize(QSizeF(5.5, 8.5), QPageSize::Inch, QStringLiteral("Statement"));
    case 7:
        return QPageSize(QPageSize::Executive);
    case 8:
        return QPageSize(QPageSize::A3);
    case 11:
        return QPageSize(QPageSize::A5);
    case 12:
        return QPageSize(QPageSize::JisB4);
    case 13:
        return QPageSize(QPageSize::JisB5);
    case 14:
        return QPageSize(QPageSize::Folio);
    case 20:
        return QPageSize(QPageSize::Envelope10);
    case 27:
        return QPageSize(QPageSize::EnvelopeDL);
    case 28:
        return QPageSize(QPageSize::EnvelopeC5);
    case 70:
        return QPageSize(QPageSize::A6);
    // Any code without a case falls here, so a page size is always returned.
    default: // 9 A4, 10 A4 small, and any code not known here
        return QPageSize(QPageSize::A4);
    }
}

void SetPrinterPaper(QPagedPaintDevice& device, int dmPaper, bool landscape)
{
    device.setPageSize(PageSizeOfPaper(dmPaper));
    device.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Margins are given in millimetres, whatever units the device works in, and are set after size
    // and orientation.
    device.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}
