#include "launcher/LauncherParts.h"

#include "cardlogin/uLoginDlg.h"
#include "contracts/RegisterContracts.h"
#include "launcher/uMain.h"
#include "toolkit/uCodeRep.h"
#include "toolkit/uLayOutShared.h"
#include "update/ui/uAutoUpdate.h"
#include "update/ui/uVersionSupport.h"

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

void RegisterCodeRepModule()
{
    CodeRepStartup();
    qAddPostRoutine(CodeRepShutdown);
}

} // namespace

TMainFormParts DefaultMainFormParts()
{
    TMainFormParts parts;
    parts.LoginWithCard = [] {
        TMainForm* form = MainForm();
        return LoginWithCard({*form->ls, form->UserInfo});
    };
    parts.UpdateFromServer = UpdateFromServer;
    // Owned by the window, which keeps no reference to it.
    parts.NewVersionSupport = [](TMainForm* owner, const QString& url) { new TVersionSupport(owner, url); };
    return parts;
}

TLauncherParts DefaultLauncherParts()
{
    TLauncherParts parts;
    parts.Registrations = {RegisterContractsModule, RegisterToolkitModule, RegisterCodeRepModule};
    parts.StartupUpdate = StartupUpdate;
    parts.NewMainForm = [] { return std::make_unique<TMainForm>(DefaultMainFormParts()); };
    return parts;
}
