#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The build's program folder, where every program and library of ours lands.
QString BinDir();
QString BinPath(const QString& fileName);

// A started child process, killed and reaped when the object ends, so a
// failing test never leaves processes behind.
class TTestProcess
{
public:
    TTestProcess() = default;
    ~TTestProcess();
    TTestProcess(const TTestProcess&) = delete;
    TTestProcess& operator=(const TTestProcess&) = delete;

    QProcess& Process() { return FProcess; }
    bool Start(const QString& program, const QStringList& arguments, int waitMs = 10000);
    void Kill();

private:
    QProcess FProcess;
};
