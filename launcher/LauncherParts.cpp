#include "launcher/LauncherParts.h"

#include "contracts/RegisterContracts.h"

#include <QMainWindow>

namespace {

// Until the main window module lands: an empty main window with its caption.
std::unique_ptr<QWidget> NewStandInMainForm()
{
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Velmora"));
    window->resize(640, 480);
    return window;
}

} // namespace

TLauncherParts DefaultLauncherParts()
{
    TLauncherParts parts;
    parts.Registrations = {RegisterContracts};
    // Until the start-up self-update lands: nothing to update, go on.
    parts.StartupUpdate = [](const QString&) { return true; };
    parts.NewMainForm = NewStandInMainForm;
    return parts;
}
