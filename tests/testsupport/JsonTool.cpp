/*
 * Runs the program synchronously for at most ten minutes; a timeout, crash or nonzero exit gives
 * an empty object, with the program's standard error in the warning.
 */
#include "tests/testsupport/JsonTool.h"

#include <QDebug>
#include <QJsonDocument>
#include <QProcess>

QJsonObject RunJsonTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << "failed:" << process.readAllStandardError();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning().noquote() << program << "printed no JSON:" << error.errorString();
    // On a parse error, or when the output is a JSON array, object() is empty.
    return document.object();
}
