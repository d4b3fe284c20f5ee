#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

// What the program's main block starts, reached through this table so that
// the real modules plug in without the start-up order changing.
struct TLauncherParts
{
    // The modules' registration steps, in module order; none shows a window.
    std::vector<std::function<void()>> Registrations;
    // The start-up self-update: true to go on, false to end now (it has then
    // done whatever it had to, such as handing over to the updater).
    std::function<bool(const QString& serverBaseAddress)> StartupUpdate;
    // The main window, made once as the application's main window.
    std::function<std::unique_ptr<QWidget>()> NewMainForm;
};

// The parts this build starts with.
TLauncherParts DefaultLauncherParts();

struct TMainFormParts;
// What this build's main window reaches in the other modules.
TMainFormParts DefaultMainFormParts();
