#pragma once

#include <QJsonObject>
#include <QStringList>

// Runs a program that prints one JSON object (the independent file readers
// of the tests: xlrd's script, libfreexl's dump) and answers it; empty, with
// a warning naming the program, when it fails or prints no JSON.
QJsonObject RunJsonTool(const QString& program, const QStringList& arguments);
