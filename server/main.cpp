/*
 * Runs the server command on the application's arguments and returns its result.
 */
#include "server/AdminCommands.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return RunServerCommand(app.arguments());
}
