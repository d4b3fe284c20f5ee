/*
 * Finds built programs under the compile-time VELMORA_BIN_DIR and runs child processes that Kill
 * stops and reaps, also from the destructor.
 */
#include "tests/testsupport/TestProcess.h"

#include <QDir>

QString BinDir()
{
    return QStringLiteral(VELMORA_BIN_DIR);
}

QString BinPath(const QString& fileName)
{
    return QDir(BinDir()).filePath(fileName);
}

TTestProcess::~TTestProcess()
{
    Kill();
}

bool TTestProcess::Start(const QString& program, const QStringList& arguments, int waitMs)
{
    FProcess.start(program, arguments);
    // Reports only whether the program launched within waitMs, not how it ends.
    return FProcess.waitForStarted(waitMs);
}

void TTestProcess::Kill()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        // Waits up to five seconds so the killed child is reaped before returning.
        FProcess.waitForFinished(5000);
    }
}
