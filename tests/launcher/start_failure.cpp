// Test helper: the launcher as shipped, except that building its main window
// fails at a start-up step. The default error report is replaced by one that
// writes "reported: <message>" to standard output.
#include "launcher/LauncherParts.h"
#include "launcher/TAVOLoginCln.h"
#include "launcher/uMain.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    TLauncherParts parts = DefaultLauncherParts();
    parts.Registrations.push_back([] {
        SetExceptionHandler([](const QString& message) {
            std::printf("reported: %s\n", message.toUtf8().constData());
            std::fflush(stdout);
        });
    });
    parts.StartupUpdate = nullptr;
    parts.NewMainForm = [] {
        TMainFormParts main = DefaultMainFormParts();
        main.NewVersionSupport = [](TMainForm*, const QString&) {
            throw Exception(QStringLiteral("版本檢查無法啟動"));
        };
        return std::make_unique<TMainForm>(std::move(main));
    };
    return RunLauncher(argc, argv, parts);
}
