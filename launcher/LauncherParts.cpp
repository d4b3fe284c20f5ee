#include "launcher/LauncherParts.h"

#include "contracts/RegisterContracts.h"
#include "launcher/uMain.h"
#include "toolkit/uLayOutShared.h"
#include "update/uAutoUpdate.h"

#include <QCoreApplication>

namespace {

// The toolkit's shared objects live until the application object goes, after
// every window; the contracts' registrations go last, in reverse module order.
void RegisterContractsModule()
{
    RegisterContracts();
    qAddPostRoutine(UnregisterContracts);
}

void RegisterToolkitModule()
{
    ToolkitStartup();
    qAddPostRoutine(ToolkitShutdown);
}

} // namespace

TMainFormParts DefaultMainFormParts()
{
    TMainFormParts parts;
    // Until the card login lands: no login is possible.
    parts.LoginWithCard = [] { return false; };
    parts.UpdateFromServer = UpdateFromServer;
    // Until the version watch lands: nothing watches the server.
    parts.NewVersionSupport = [](TMainForm*, const QString&) {};
    return parts;
}

TLauncherParts DefaultLauncherParts()
{
    TLauncherParts parts;
    parts.Registrations = {RegisterContractsModule, RegisterToolkitModule};
    // Until the start-up self-update lands: nothing to update, go on.
    parts.StartupUpdate = [](const QString&) { return true; };
    parts.NewMainForm = [] { return std::make_unique<TMainForm>(DefaultMainFormParts()); };
    return parts;
}
