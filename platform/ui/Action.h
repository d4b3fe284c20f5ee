#pragma once

#include "platform/ui/UiTypes.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

// An action: caption, enabled state, an execute handler run when a linked
// control is clicked and an update handler run when the application falls
// idle (only while some control or menu entry is linked to the action).
class TAction : public QAction
{
    Q_OBJECT
public:
    explicit TAction(QObject* owner);
    ~TAction() override;

    QString Caption() const { return text(); }
    void SetCaption(const QString& value) { setText(value); }
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value) { setEnabled(value); }

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

    // Runs OnExecute; false when there is none or the action is disabled.
    // Errors pass to the caller.
    virtual bool Execute();
    // Runs OnUpdate; false when there is none.
    virtual bool Update();

    void AddClient(QObject* client);
    void RemoveClient(QObject* client);
    bool HasClients() const;

    // Runs the update handlers of every linked action, as the idle step does.
    // The idle step skips its turns while an error report of its own is open,
    // so a failing handler is reported once at a time, not once per turn of
    // the report's own event loop.
    static void UpdateActions();

private:
    QList<QPointer<QObject>> FClients;
};

// A menu entry that mirrors its action (caption and enabled state) and runs
// it when chosen; the caption "-" makes it a separator line.
class TMenuItem : public QAction
{
    Q_OBJECT
public:
    explicit TMenuItem(QObject* owner);
    TAction* Action() const { return FAction; }
    void SetAction(TAction* action);
    void SetCaption(const QString& value);

private:
    void Sync();
    QPointer<TAction> FAction;
};

enum TMenuAutoDetect
{
    maAutomatic,
    maManual,
    maParent
};

class TPopupMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget* owner) : QMenu(owner) {}
    // Entry captions are shown as given; nothing adds accelerators here.
    TMenuAutoDetect AutoHotkeys = maAutomatic;
    int Count() const { return int(actions().size()); }
};
