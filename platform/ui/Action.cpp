/*
 * Runs action handlers for the UI. Each TAction enters a process-wide list of weak pointers. The
 * first one made while an application runs installs the idle hook, which calls UpdateActions once
 * the main loop's pending events are handled. Only actions with a living client are updated.
 * TMenuItem becomes a client through SetAction, copies the action's state on each change and runs
 * Execute when triggered, reporting errors through Guarded.
 */
#include "platform/ui/Action.h"

#include "platform/ui/Application.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>

namespace {

QList<QPointer<TAction>>& Actions()
{
    static QList<QPointer<TAction>> actions;
    return actions;
}

// Idle step: whenever the main thread's event loop wakes to handle events, a
// zero-interval timer is armed; it fires once the events queued by then are
// handled, and the linked actions refresh themselves. The wake that delivers
// that timer arms nothing, so an idle loop stays asleep.
void EnsureIdleHook()
{
    static QPointer<QTimer> timer;
    static bool justRan = false;
    // The hook is installed once; if there is no application or dispatcher yet, the next TAction
    // tries again.
    if (timer || !QCoreApplication::instance())
        return;
    auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    if (!dispatcher)
        return;
    timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [] {
        static bool running = false;
        justRan = true;
        if (running)
            return;
        running = true;
        const auto done = qScopeGuard([] { running = false; });
        Guarded([] { TAction::UpdateActions(); });
    });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, timer, [] {
        if (std::exchange(justRan, false))
            return;
        // Several wakes before the timer fires arm it only once.
        if (!timer->isActive())
            timer->start();
    });
}

} // namespace

TAction::TAction(QObject* owner) : QAction(owner)
{
    Actions().append(this);
    EnsureIdleHook();
}

TAction::~TAction()
{
    // Also drops entries left behind by actions already destroyed.
    Actions().removeAll(QPointer<TAction>());
    Actions().removeAll(this);
}

bool TAction::Execute()
{
    if (!OnExecute || !isEnabled())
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
    // No duplicates are kept, so one RemoveClient unlinks a client.
    if (!FClients.contains(client))
        FClients.append(client);
}

void TAction::RemoveClient(QObject* client)
{
    FClients.removeAll(client);
}

bool TAction::HasClients() const
{
    // Clients are weak pointers: destroyed controls read null, so an action whose controls are all
    // gone stops being updated.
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
        // Drops every connection from the old action, so its changes stop reaching this entry.
        disconnect(FAction, nullptr, this, nullptr);
    }
    // FAction is a QPointer: once the action is destroyed it reads null, and then triggering and
    // Sync do nothing.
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
