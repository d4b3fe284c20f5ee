#pragma once

#include <QPageSize>

class QPagedPaintDevice;

// A printed page's orientation, for the views' printing and the reports alike.
enum TPrinterOrientation
{
    poPortrait,
    poLandscape
};

// A Windows paper code (DMPAPER_...) as a page size; an unknown code is A4.
QPageSize PageSizeOfPaper(int dmPaper);

// The device's page: that paper, that orientation, 10 mm margins all round.
void SetPrinterPaper(QPagedPaintDevice& device, int dmPaper, bool landscape);
