/*
 * Keeps the fake card's script as an ordered key/value list in memory and rewrites the whole
 * script file after every change, so the library, which rereads it on each call, sees the latest
 * state. The environment variables naming the script and the call log exist from construction
 * until destruction.
 */
#include "tests/testsupport/FakeCard.h"

#include <QFile>

TFakeCard::TFakeCard(TEntries entries)
{
    qputenv("VELMORA_FAKECARD_SCRIPT", QFile::encodeName(FDir.filePath(QStringLiteral("script"))));
    qputenv("VELMORA_FAKECARD_LOG", QFile::encodeName(FDir.filePath(QStringLiteral("calls"))));
    Set(entries);
}

TFakeCard::~TFakeCard()
{
    qunsetenv("VELMORA_FAKECARD_SCRIPT");
    qunsetenv("VELMORA_FAKECARD_LOG");
}

void TFakeCard::Set(const QString& key, const QString& value)
{
    // Removing first keeps each key once; a changed key moves to the end of the script.
    Unset(key);
    FEntries.append({key, value});
    Write();
}

void TFakeCard::Set(TEntries entries)
{
    for (const auto& [key, value] : entries) {
        // A key given twice in the same list ends with the later value.
        FEntries.removeIf([&](const auto& entry) { return entry.first == QLatin1String(key); });
        FEntries.append({QString::fromLatin1(key), value});
    }
    Write();
}

void TFakeCard::Unset(const QString& key)
{
    FEntries.removeIf([&](const auto& entry) { return entry.first == key; });
    Write();
}

void TFakeCard::Write() const
{
    QFile file(FDir.filePath(QStringLiteral("script")));
    // Truncate drops every old line, so unset keys vanish from the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the fake card's script");
    for (const auto& [key, value] : FEntries)
        file.write(key.toUtf8() + '=' + value.toUtf8() + '\n');
}

QStringList TFakeCard::Calls() const
{
    QFile file(FDir.filePath(QStringLiteral("calls")));
    // No log file yet, after ClearCalls or before any call, gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void TFakeCard::ClearCalls()
{
    QFile::remove(FDir.filePath(QStringLiteral("calls")));
}
