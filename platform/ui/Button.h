#pragma once

#include "platform/ui/Action.h"
#include "platform/ui/UiTypes.h"

#include <QPointer>
#include <QPushButton>

class TPopupMenu;

enum TcxButtonKind
{
    cxbkStandard,
    cxbkDropDown,
    cxbkDropDownButton
};

// A push button that can run an action (taking its caption and enabled state)
// and, as a drop-down button, opens its menu from a separate arrow part.
// Created 75 x 25 pixels. Enter on the focused button clicks it.
class TcxButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TcxButton(QWidget* owner);
    ~TcxButton() override;

    TAction* Action() const { return FAction; }
    void SetAction(TAction* action);

    TcxButtonKind Kind() const { return FKind; }
    void SetKind(TcxButtonKind value);
    TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(TPopupMenu* menu) { FDropDownMenu = menu; }

    QString Hint() const { return FHint; }
    void SetHint(const QString& value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);

    TNotifyEvent OnClick;

    // What a press does: run the action (or OnClick). Errors pass to the caller;
    // a press through the mouse or keyboard reports them as unhandled errors.
    virtual void Click();

    static constexpr int ArrowWidth = 16;

protected:
    // While held the button stays disabled whatever its action does; released,
    // it takes its action's enabled state again (enabled without an action).
    void HoldDisabled(bool hold);

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    void SyncFromAction();
    void ApplyHint();
    bool InArrow(const QPoint& pos) const;

    QPointer<TAction> FAction;
    QString FActionText;
    bool FActionEnabled = true;
    bool FHeld = false;
    TcxButtonKind FKind = cxbkStandard;
    QPointer<TPopupMenu> FDropDownMenu;
    QString FHint;
    bool FShowHint = false;
};
