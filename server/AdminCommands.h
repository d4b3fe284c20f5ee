#pragma once

#include <QStringList>

// velmora-server's command line: "velmora-server <command> [options]", where
// the command creates a store, changes its users, notices or service version,
// lists users or sessions, or serves. Returns the process exit code.
int RunServerCommand(const QStringList& arguments);
