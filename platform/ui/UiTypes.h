#pragma once

#include <QColor>
#include <functional>

class QObject;

// Where an item sits across its group (horizontal) and along it (vertical);
// "parent managed" follows the group's own default, which is left/top.
enum TdxLayoutAlignHorz
{
    ahLeft,
    ahCenter,
    ahRight,
    ahClient,
    ahParentManaged
};
enum TdxLayoutAlignVert
{
    avTop,
    avCenter,
    avBottom,
    avClient,
    avParentManaged
};

// Where an item's caption stands beside its control.
enum TdxCaptionLayout
{
    clLeft,
    clTop,
    clRight,
    clBottom
};

enum TdxLayoutDirection
{
    ldVertical,
    ldHorizontal,
    ldTabbed
};

// The drawing kinds of the editor look-and-feel controller.
enum TcxLookAndFeelKind
{
    lfFlat,
    lfStandard,
    lfUltraFlat,
    lfOffice11
};

// Window alignment inside a parent, as forms arrange their child controls.
enum TAlign
{
    alNone,
    alTop,
    alBottom,
    alLeft,
    alRight,
    alClient
};

// Modal results, numbered as the platform numbers them.
enum TModalResult : int
{
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrAll = 12,
    mrYesToAll = 14,
};

using TNotifyEvent = std::function<void(QObject* sender)>;

// The named colours the toolkit uses.
inline const QColor clMoneyGreen{192, 220, 192};
inline const QColor clCream{255, 251, 240};
inline const QColor clSkyBlue{166, 202, 240};
inline const QColor clBlue{0, 0, 255};
inline const QColor clRed{255, 0, 0};
inline const QColor clBlack{0, 0, 0};
inline const QColor clWhite{255, 255, 255};
// An invalid colour stands for "the platform default".
inline const QColor clDefault{};
