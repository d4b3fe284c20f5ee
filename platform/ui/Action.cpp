#include "platform/ui/Action.h"

#include "platform/ui/Application.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace {

QList<QPointer<TAction>>& Actions()
{
    static QList<QPointer<TAction>> actions;
    return actions;
}

// Hooks the main thread's event loop: when it has nothing left to do and is
// about to wait, the linked actions refresh themselves.
void EnsureIdleHook()
{
    static bool hooked = false;
    if (hooked || !QCoreApplication::instance())
        return;
    auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    if (!dispatcher)
        return;
    hooked = true;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, QCoreApplication::instance(),
                     [] { Guarded([] { TAction::UpdateActions(); }); });
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { hooked = false; });
}

} // namespace

TAction::TAction(QObject* owner) : QAction(owner)
{
    Actions().append(this);
    EnsureIdleHook();
}

TAction::~TAction()
{
    Actions().removeAll(QPointer<TAction>());
    Actions().removeAll(this);
}

bool TAction::Execute()
{
    if (!OnExecute)
        return false;
    OnExecute(this);
    return true;
}

bool TAction::Update()
{
    if (!OnUpdate)
        return false;
    OnUpdate(this);
    return true;
}

void TAction::AddClient(QObject* client)
{
    if (!FClients.contains(client))
        FClients.append(client);
}

void TAction::RemoveClient(QObject* client)
{
    FClients.removeAll(client);
}

bool TAction::HasClients() const
{
    for (const QPointer<QObject>& client : FClients) {
        if (client)
            return true;
    }
    return false;
}

void TAction::UpdateActions()
{
    // Copy: an update handler may make or free actions.
    const QList<QPointer<TAction>> actions = Actions();
    for (const QPointer<TAction>& action : actions) {
        if (action && action->OnUpdate && action->HasClients())
            action->Update();
    }
}

TMenuItem::TMenuItem(QObject* owner) : QAction(owner)
{
    connect(this, &QAction::triggered, this, [this] {
        if (FAction)
            Guarded([this] { FAction->Execute(); });
    });
}

void TMenuItem::SetAction(TAction* action)
{
    if (FAction) {
        FAction->RemoveClient(this);
        disconnect(FAction, nullptr, this, nullptr);
    }
    FAction = action;
    if (action) {
        action->AddClient(this);
        connect(action, &QAction::changed, this, &TMenuItem::Sync);
    }
    Sync();
}

void TMenuItem::SetCaption(const QString& value)
{
    setSeparator(value == QStringLiteral("-"));
    setText(value);
}

void TMenuItem::Sync()
{
    if (!FAction)
        return;
    setText(FAction->text());
    setEnabled(FAction->isEnabled());
    setVisible(FAction->isVisible());
}
