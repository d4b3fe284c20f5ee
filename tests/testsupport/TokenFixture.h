#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// What goes on a software card; every field maps to an option of
// scripts/make-test-token.sh (empty: the script's default, none for the
// identifier attributes). Times are UTC, "YYYYMMDDHHMMSSZ".
struct TTokenOptions
{
    QString Subject{};     // "/C=TW/CN=王小明/serialNumber=..." in certificate order
    QString SubjectType{}; // dotted subject-type identifier; "none" leaves the extension out
    QString CitizenTail{}; // 2.16.886.1.100.2.51
    QString OrgId{};       // 2.16.886.1.100.2.101
    QString EntityOid{};   // 2.16.886.1.100.2.102
    QString NotBefore{};
    QString NotAfter{};
    QString Serial{};       // hex
    QString DecoySubject{}; // a second certificate without a key of its own
    bool NoCertificate = false;

    QStringList Arguments() const;
};

// A SoftHSM2 token for one test, holding a key pair and a certificate.
//
//   TTokenFixture token({.Subject = "/C=TW/CN=丙丁"});
//   QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
//   ... the card code now reaches this token through HiCOSPKCS11.dll ...
//
// Make() builds the token with the script once per process for each set of options, copies
// it into a temporary folder of this fixture (milliseconds), and points the
// process at it: SOFTHSM2_CONF names the copy's configuration and
// VELMORA_PKCS11_MODULE names SoftHSM2's module, so the forwarding module
// "HiCOSPKCS11.dll" reaches the token. Both variables are restored when the
// fixture ends. Each fixture's token is its own: a wrong PIN tried on one
// never shows on another. SoftHSM reads its configuration when the module is
// initialised, so make the fixture before the card library is opened.
//
// The PIN is Pin() (a software card's PIN for tests only); never print it.
// SoftHSM2 is part of the install; a missing SoftHSM2 or a failing script
// makes Make() answer false with ErrorText(), and the test must then fail.
class TTokenFixture
{
public:
    explicit TTokenFixture(TTokenOptions options = {});
    ~TTokenFixture();
    TTokenFixture(const TTokenFixture&) = delete;
    TTokenFixture& operator=(const TTokenFixture&) = delete;

    bool Make();
    QString ErrorText() const { return FError; }

    static QByteArray Pin() { return QByteArrayLiteral("123456"); }
    static QString SoftHsmModule();

    QString Folder() const { return FDir.path(); }
    QString ConfigPath() const;
    QString CertificatePath() const; // the certificate on the card, DER

    // The card is pulled: the token folder is emptied, and SoftHSM lists only
    // its empty, uninitialised token. Takes effect at the next initialisation.
    void RemoveCard();
    // The card goes back in after RemoveCard(): the token as Make() left it.
    // Takes effect at the next initialisation.
    bool InsertCard();

private:
    TTokenOptions FOptions;
    QTemporaryDir FDir;
    QString FError{};
    QString FTemplate{};
    QByteArray FOldConf, FOldModule;
    bool FHadConf = false, FHadModule = false, FApplied = false;
};
