#pragma once

#include <QColor>
#include <QFlags>
#include <QString>

#include "platform/print/PrintTypes.h" // TPrinterOrientation
#include "platform/rtl/Exceptions.h"

// Sizes: pages and margins in millimetres, bands and objects in screen units
// of 96 dots per inch, as the report designer shows them.
inline constexpr double fr01cm = 3.77953; // screen units per millimetre
inline constexpr double frScreenDpi = 96.0;

// A report that cannot be prepared or written: the message names the object at fault.
class EfrxReportError : public Exception
{
public:
    using Exception::Exception;
};

enum TfrxFrameType
{
    ftLeft = 1,
    ftRight = 2,
    ftTop = 4,
    ftBottom = 8
};
Q_DECLARE_FLAGS(TfrxFrameTypes, TfrxFrameType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TfrxFrameTypes)

struct TfrxFrame
{
    TfrxFrameTypes Typ;
    double Width = 1; // screen units
    QColor Color = Qt::black;
};

enum TfrxHAlign
{
    haLeft,
    haRight,
    haCenter,
    haBlock
};

enum TfrxVAlign
{
    vaTop,
    vaBottom,
    vaCenter
};

// Where an object sits on its band, whatever its Left says.
enum TfrxAlign
{
    baNone,
    baLeft,
    baRight,
    baCenter,
    baWidth
};

enum TfrxStretchMode
{
    smDontStretch,
    smActualHeight, // the object takes the height of its text, larger or smaller
    smMaxHeight     // the object reaches down to the bottom of its stretched band
};

enum TfrxZoomMode
{
    zmDefault,
    zmWholePage,
    zmPageWidth,
    zmManyPages
};

struct TfrxPreviewOptions
{
    bool Maximized = false;
    TfrxZoomMode ZoomMode = zmDefault;
    double Zoom = 1.0; // for zmDefault
};
