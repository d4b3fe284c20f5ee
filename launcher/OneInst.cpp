/*
 * Single-instance handling for start-up. Check takes a lock named after the truncated application
 * name, and only the first copy keeps its guard and listens for activation requests. A later copy,
 * or one that could not make the lock, drops its guard and gets false. BringForward then lifts the
 * stored main window, or only an active modal pop-up while none is set.
 */
#include "launcher/OneInst.h"

#include "launcher/LauncherLog.h"
#include "platform/ui/Application.h"
#include "util/ApplicationTitle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

void BringWindowForward(QWidget* window)
{
    if (window) {
        if (window->isMinimized()) {
            // Only the minimised bit is cleared, so the other state flags remain.
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->show();
        } else {
            window->show();
            window->raise();
        }
        window->activateWindow();
    }
    QWidget* popup = QApplication::activeModalWidget();
    if (popup && popup != window)
        popup->raise();
}

TOneInst::TOneInst(QObject* parent) : QObject(parent) {}

bool TOneInst::Check()
{
    // Truncated to kMaxInstanceName characters before it names the guard.
    FInstanceName = QCoreApplication::applicationName().left(kMaxInstanceName);
    FGuard = std::make_unique<TInstanceGuard>(FInstanceName);
    if (FGuard->TryAcquire()) {
        connect(FGuard.get(), &TInstanceGuard::ActivationRequested, this, &TOneInst::BringForward);
        qCDebug(lcLauncher) << "single instance: first copy of" << FInstanceName;
        return true;
    }
    // No lock at all: say why the program cannot run, rather than end as
    // quietly as a second copy would.
    if (!FGuard->ErrorText().isEmpty()) {
        qCDebug(lcLauncher) << "single instance: no lock:" << FGuard->ErrorText();
        ShowPlainMessage(QStringLiteral("無法建立單一執行鎖定，程式無法執行:") + FGuard->ErrorText());
        FGuard.reset();
        return false;
    }
    // Another copy holds the name: ask it to come forward and end quietly,
    // whether or not it answers.
    const bool answered = FGuard->RequestActivation();
    qCDebug(lcLauncher) << "single instance: another copy of" << FInstanceName << "runs;"
                        << (answered ? "it was asked to come forward" : "it did not answer");
    FGuard.reset();
    return false;
}

void TOneInst::BringForward()
{
    qCDebug(lcLauncher) << "single instance: activation requested; main window"
                        << (FMainWindow ? (FMainWindow->isMinimized() ? "minimised, restoring" : "showing and raising")
                                        : "not made yet");
    // FMainWindow is a QPointer, so it reads null before SetMainWindow or after the window is
    // deleted. BringWindowForward then skips the window.
    BringWindowForward(FMainWindow);
}
