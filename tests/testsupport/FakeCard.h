#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <initializer_list>
#include <utility>

// The script and call log of the fake card library (tests/fakecard), which
// answers every call from "key=value" lines read afresh on each call: a test
// may change the card between two calls. Keys are described in
// tests/fakecard/FakeCard.cpp (slots=, present.<slot>=, an export's name for
// its result, pin=, LoginToken.sw=, subject=, notAfter= ...).
//
//   TFakeCard card({{"slots", "7"}, {"present.7", "1"}, {"subjectType", "2.16.886.1.100.3.1.1"}});
//   ... QCOMPARE(card.Calls(), QStringList{"InitLibrary HiCOSPKCS11.dll", ...});
//
// While it lives the process's environment names its files; with
// TCardLibraryFixture::TKind::Fake the card code loads the library that reads them.
class TFakeCard
{
public:
    using TEntries = std::initializer_list<std::pair<const char*, QString>>;
    explicit TFakeCard(TEntries entries = {});
    ~TFakeCard();
    TFakeCard(const TFakeCard&) = delete;
    TFakeCard& operator=(const TFakeCard&) = delete;

    void Set(const QString& key, const QString& value);
    void Set(TEntries entries);
    void Unset(const QString& key);

    // One line per library call, in order ("LoginToken 7 pin"; "unload" when the library left memory).
    QStringList Calls() const;
    void ClearCalls();

private:
    void Write() const;

    QTemporaryDir FDir;
    QList<std::pair<QString, QString>> FEntries;
};
