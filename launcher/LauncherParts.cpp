#include "launcher/LauncherParts.h"

#include "contracts/RegisterContracts.h"
#include "update/uAutoUpdate.h"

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
    parts.StartupUpdate = StartupUpdate;
    parts.NewMainForm = NewStandInMainForm;
    return parts;
}
