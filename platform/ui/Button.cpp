/*
 * A push button whose presses all end in Click, which runs the attached action's Execute or, with
 * no action, the OnClick handler. SetAction registers the button as a client of the action, copies
 * its caption and enabled state, and follows its changed signal through SyncFromAction.
 * HoldDisabled can keep the button disabled regardless of the action. The two drop-down kinds
 * paint a down arrow in the rightmost ArrowWidth pixels and open the drop-down menu below the
 * button on a left press. The size hint reports the set width and height, starting at 75 x 25.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Application.h"
#include "platform/ui/ControlPlacement.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TcxButton::TcxButton(QWidget* owner) : QPushButton(owner)
{
    // A form's Enter goes to the focused button only, never to a default one.
    setAutoDefault(false);
    // SetWidth and SetHeight record the size as the set size, which sizeHint reports instead of a
    // size computed from the caption.
    SetWidth(this, 75);
    SetHeight(this, 25);
    // A mouse or keyboard press reaches Click through Guarded, while a direct call to Click
    // receives its errors itself.
    connect(this, &QPushButton::clicked, this, [this] { Guarded([this] { Click(); }); });
}

TcxButton::~TcxButton()
{
    // FAction is a QPointer, so an action that was already destroyed reads null here and is not
    // touched.
    if (FAction)
        FAction->RemoveClient(this);
}

void TcxButton::SetAction(TAction* action)
{
    // Dropping every connection from the old action to this button also removes the link to
    // SyncFromAction, so the old action can no longer change the caption.
    if (FAction) {
        FAction->RemoveClient(this);
        disconnect(FAction, nullptr, this, nullptr);
    }
    FAction = action;
    if (!action)
        return;
    action->AddClient(this);
    // These cached values are what SyncFromAction compares against to find out which of the two
    // changed.
    FActionText = action->text();
    FActionEnabled = action->isEnabled();
    setText(FActionText);
    setEnabled(FActionEnabled);
    connect(action, &QAction::changed, this, &TcxButton::SyncFromAction);
}

// Only what changed on the action is copied, so a caption given to the button
// itself survives a change of the action's enabled state.
void TcxButton::SyncFromAction()
{
    if (!FAction)
        return;
    // Example: the action's text is "Run" and the button was then captioned "Go". When the action
    // is disabled its text still equals FActionText, so the caption stays "Go".
    if (FAction->text() != FActionText) {
        FActionText = FAction->text();
        setText(FActionText);
    }
    if (FAction->isEnabled() != FActionEnabled) {
        FActionEnabled = FAction->isEnabled();
        // While held, the new state is only cached; HoldDisabled(false) reads the action's state
        // again.
        if (!FHeld)
            setEnabled(FActionEnabled);
    }
}

void TcxButton::HoldDisabled(bool hold)
{
    FHeld = hold;
    if (hold)
        setEnabled(false);
    else
        setEnabled(FAction ? FAction->isEnabled() : true);
}

void TcxButton::SetKind(TcxButtonKind value)
{
    FKind = value;
    update();
}

void TcxButton::SetHint(const QString& value)
{
    FHint = value;
    ApplyHint();
}

void TcxButton::SetShowHint(bool value)
{
    FShowHint = value;
    ApplyHint();
}

void TcxButton::ApplyHint()
{
    // Turning ShowHint off empties the tooltip but keeps FHint, so turning it on again restores
    // the hint.
    setToolTip(FShowHint ? FHint : QString());
}

void TcxButton::Click()
{
    // An attached action takes precedence, so OnClick is not called while an action is set.
    if (FAction)
        FAction->Execute();
    else if (OnClick)
        OnClick(this);
}

void TcxButton::keyPressEvent(QKeyEvent* event)
{
    // Only Enter or Return without modifiers is taken here. click() emits clicked, so the press
    // goes through Guarded and Click like a mouse press.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

bool TcxButton::InArrow(const QPoint& pos) const
{
    // Example: at width 75 with ArrowWidth 16, presses at x 59 and beyond fall in the arrow part.
    return FKind == cxbkDropDownButton && pos.x() >= width() - ArrowWidth;
}

void TcxButton::mousePressEvent(QMouseEvent* event)
{
    // A plain drop-down opens its menu from anywhere on the button, while a drop-down button opens
    // it only from the arrow part. Returning without calling the base class means no click is
    // emitted. A null menu, including one already deleted, leaves a normal press.
    if (event->button() == Qt::LeftButton && FDropDownMenu &&
        (FKind == cxbkDropDown || InArrow(event->position().toPoint()))) {
        FDropDownMenu->popup(mapToGlobal(QPoint(0, height())));
        return;
    }
    QPushButton::mousePressEvent(event);
}

void TcxButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (FKind == cxbkStandard)
        return;
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const int x = width() - ArrowWidth;
    if (FKind == cxbkDropDownButton) {
        painter.setPen(palette().color(QPalette::Mid));
        // A separator between the caption part and the arrow part, kept 4 pixels from the top and
        // bottom edges.
        painter.drawLine(x, 4, x, height() - 5);
    }
    // Example: with a height of 25, the arrow box starts 3 pixels into the strip, at y 8, and is
    // 10 x 8 pixels.
    option.rect = QRect(x + 3, height() / 2 - 4, ArrowWidth - 6, 8);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, this);
}

QSize TcxButton::sizeHint() const
{
    return {Width(this), Height(this)};
}
