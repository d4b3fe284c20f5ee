#include "launcher/TAVOLoginCln.h"

#include "contracts/ServerAddress.h"
#include "launcher/LauncherLog.h"
#include "launcher/OneInst.h"
#include "platform/os/Process.h"
#include "platform/print/Fonts.h"
#include "platform/rtl/AnsiText.h"
#include "platform/ui/Application.h"
#include "update/UpdateDownload.h"
#include "util/ApplicationTitle.h"

#include <QApplication>

namespace {

int StartAndRun(QApplication& app, const TLauncherParts& parts);

} // namespace

int RunLauncher(int& argc, char** argv, const TLauncherParts& parts)
{
    // Before anything is loaded: the card libraries take the PIN.
    RestrictLibrarySearch();
    // The run-time starts: the application object exists from here on, as it
    // did before any module step on the workstation, since the self-update
    // already shows windows (its progress and its messages). Its title is the
    // platform's default one, made from the program's file name.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(DefaultApplicationTitle(ProgramPath()));
    // An error no step caught (a picture missing while the main window is
    // built, a failed start-up step) gets the default error report, and the
    // program ends with a failure status.
    try {
        return StartAndRun(app, parts);
    } catch (...) {
        qCDebug(lcLauncher) << "start-up failed";
        HandleCurrentException();
        return 1;
    }
}

namespace {

int StartAndRun(QApplication& app, const TLauncherParts& parts)
{
    // 8-bit texts (the PIN among them) need the code page's converter; without
    // it every text would turn into question marks.
    CheckAnsiCodePage();
    // The screen fonts the windows are designed with, on this system.
    RegisterFontSubstitutions();

    // 1. The modules' registration steps, in module order.
    for (const auto& registration : parts.Registrations)
        registration();

    // 2. One running copy per instance name, user and session.
    TOneInst oneInst;
    if (!oneInst.Check())
        return 0;

    // Downloads this program folder's last run did not finish (a kill, a
    // power cut) may have left their temporary files behind.
    RemoveUpdateLeftovers(ProgramFolder());

    // 3. The start-up self-update.
    if (parts.StartupUpdate && !parts.StartupUpdate(ServerBaseAddress())) {
        qCDebug(lcLauncher) << "start-up update ends the program";
        return 0;
    }

    // 4. and 5. Initialise the application: the main window carries the task
    // bar entry by itself here, and closing it ends the loop.
    app.setQuitOnLastWindowClosed(true);

    // 6. The application title. Set as the application name, not the display
    // name: the latter would be appended to every window caption, and windows
    // without a caption of their own (message boxes) show this one.
    QCoreApplication::setApplicationName(QStringLiteral("Velmora登入"));

    // 7. The main window.
    std::unique_ptr<QWidget> mainForm = parts.NewMainForm();
    // A start-up check made while the window was built may have ended the
    // program: the window stays hidden and the loop never starts.
    if (ApplicationTerminated()) {
        qCDebug(lcLauncher) << "ended while the main window was built";
        return 0;
    }
    oneInst.SetMainWindow(mainForm.get());
    if (ApplicationShowMainForm())
        mainForm->show();
    qCDebug(lcLauncher) << "main window shown:" << mainForm->windowTitle();

    // 8. and 9. The message loop, then the end.
    return app.exec();
}

} // namespace
