/*
 * A docking bar that resizes its control as the mouse drags it. A press records the global mouse
 * position, and each move with the left button held passes the step since the last event to
 * DragBy. DragBy grows or shrinks the control along the docking axis, never below MinSize.
 * Painting fills the bar and, unless the grip style is none, adds a 60-pixel grip in the middle.
 */
#include "platform/ui/Splitter.h"

#include "platform/ui/ControlPlacement.h"

#include <QMouseEvent>
#include <QPainter>

TcxSplitter::TcxSplitter(QWidget* owner) : QWidget(owner)
{
    ::SetWidth(this, 8);
    ::SetHeight(this, 8);
    SetAlignSplitter(salLeft);
}

void TcxSplitter::SetAlignSplitter(TcxSplitterAlign value)
{
    FAlignSplitter = value;
    const bool across = value == salLeft || value == salRight;
    setCursor(across ? Qt::SplitHCursor : Qt::SplitVCursor);
    // Docking needs a parent; on a bar without one, only the cursor changes.
    if (parentWidget())
        ::SetAlign(this, value == salLeft ? alLeft : value == salRight ? alRight : value == salTop ? alTop : alBottom);
}

void TcxSplitter::DragBy(int delta)
{
    if (!FControl)
        return;
    // A bar docked left or top sits after its control, so moving right or down grows the control,
    // while right- and bottom-docked bars shrink it. For example, width 100, delta -80 and MinSize
    // 30 give 30.
    switch (FAlignSplitter) {
    case salLeft:
        ::SetWidth(FControl, std::max(FMinSize, ::Width(FControl) + delta));
        break;
    case salRight:
        ::SetWidth(FControl, std::max(FMinSize, ::Width(FControl) - delta));
        break;
    case salTop:
        ::SetHeight(FControl, std::max(FMinSize, ::Height(FControl) + delta));
        break;
    case salBottom:
        ::SetHeight(FControl, std::max(FMinSize, ::Height(FControl) - delta));
        break;
    }
}

void TcxSplitter::mousePressEvent(QMouseEvent* event)
{
    // Global positions keep the steps right even though the bar itself moves under the mouse.
    FLast = event->globalPosition().toPoint();
}

void TcxSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint now = event->globalPosition().toPoint();
    const bool across = FAlignSplitter == salLeft || FAlignSplitter == salRight;
    DragBy(across ? now.x() - FLast.x() : now.y() - FLast.y());
    FLast = now;
}

void TcxSplitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (HotZoneStyleClass == hzsNone)
        return;
    // The grip: a short raised strip in the middle of the bar.
    const bool across = FAlignSplitter == salLeft || FAlignSplitter == salRight;
    const QRect grip =
        across ? QRect(1, height() / 2 - 30, width() - 2, 60) : QRect(width() / 2 - 30, 1, 60, height() - 2);
    painter.fillRect(grip, palette().color(QPalette::Mid));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(grip.adjusted(0, 0, -1, -1));
}
