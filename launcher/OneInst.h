#pragma once

#include "platform/os/InstanceGuard.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// Brings a window to the front: restored when minimised (keeping a maximised
// state), else shown and raised; then activated, and the application's active
// modal pop-up, when there is one, is lifted above it.
void BringWindowForward(QWidget* window);

// The single-instance gate of start-up. The instance name is the application
// title at the time of the check. The first copy keeps its lock while this
// object lives and, on a later start's request, brings the main window forward
// (a running copy is always brought forward, during start-up too: then its
// active pop-up, if any). A later copy asks for that and is told to stop.
class TOneInst : public QObject
{
    Q_OBJECT
public:
    explicit TOneInst(QObject* parent = nullptr);

    // True when this copy is the only one and start-up goes on; false when
    // another copy runs, or the lock cannot be made (then after a message
    // that says why), and this one must end.
    bool Check();

    QString InstanceName() const { return FInstanceName; }
    void SetMainWindow(QWidget* window) { FMainWindow = window; }

private:
    void BringForward();

    QString FInstanceName;
    std::unique_ptr<TInstanceGuard> FGuard;
    QPointer<QWidget> FMainWindow;
};
