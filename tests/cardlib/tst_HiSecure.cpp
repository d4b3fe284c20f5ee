// The card library's certificate readers on certificates made by openssl at
// build time, and its card calls on a scripted PKCS#11 module. Runs on every
// system: the same answers from the OpenSSL build and from the Windows build.

#include "platform/os/FileVersionInfo.h"
#include "platform/os/Process.h"
#include "tests/cardlib/CardLibrary.h"
#include "tests/testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <array>

namespace {

QByteArray CertFile(const QString& name)
{
    return ReadAll(QDir(QStringLiteral(VELMORA_TEST_CERT_DIR)).filePath(name + QStringLiteral(".der")));
}

bool LoadCert(const QString& name, TCert& cert)
{
    const QByteArray der = CertFile(name);
    return !der.isEmpty() &&
           Lib.DER2Cert(reinterpret_cast<const uint8_t*>(der.constData()), uint32_t(der.size()), &cert.Handle) == HS_OK;
}

// A text reader's answer: the bytes, or the failure by name.
QByteArray Answer(decltype(&::GetSubjectTypeOID) reader, void* cert)
{
    std::array<char, 256> buffer{};
    uint32_t length = 256;
    switch (const int32_t result = reader(cert, buffer.data(), &length)) {
    case HS_OK:
        return QByteArray(buffer.data(), int(length));
    case HS_ERR_NOT_FOUND:
        return "<not found>";
    case HS_ERR_CERTIFICATE:
        return "<bad certificate>";
    default:
        return "<result " + QByteArray::number(uint32_t(result), 16) + '>';
    }
}

// A card of the scripted module (tests/cardlib/ScriptedModule.cpp): its script
// lines, "%certs%" standing for the folder of the certificates above. The
// environment names the script while the object lives.
class TScriptedCard
{
public:
    explicit TScriptedCard(const QStringList& lines)
    {
        QFile script(FDir.filePath(QStringLiteral("card.txt")));
        if (script.open(QIODevice::WriteOnly))
            script.write(lines.join(u'\n').replace(u"%certs%"_qs, QStringLiteral(VELMORA_TEST_CERT_DIR)).toUtf8());
        qputenv("VELMORA_SCRIPTED_CARD", QFile::encodeName(script.fileName()));
    }
    ~TScriptedCard() { qunsetenv("VELMORA_SCRIPTED_CARD"); }
    TScriptedCard(const TScriptedCard&) = delete;
    TScriptedCard& operator=(const TScriptedCard&) = delete;

    static constexpr uint32_t Slot = 7;

private:
    QTemporaryDir FDir;
};

// A context on the scripted module, closed when it ends.
struct TScriptedContext
{
    PKCS11 p11{};
    int32_t Init()
    {
        const QByteArray module = QFile::encodeName(QDir::toNativeSeparators(QStringLiteral(VELMORA_SCRIPTED_MODULE)));
        return Lib.InitLibrary(module.constData(), &p11);
    }
    ~TScriptedContext() { Lib.CloseLibrary(&p11); }
};

} // namespace

class TstHiSecure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileVersions();
    void closedContextAndMissingModule();
    void moduleByNameOnlyFromProgramFolder();
    void subjectText_data();
    void subjectText();
    void directoryAttributes_data();
    void directoryAttributes();
    void validityAndSerial_data();
    void validityAndSerial();
    void derCopy_data();
    void derCopy();
    void buffersNeverOverrun_data();
    void buffersNeverOverrun();
    void scriptedLogin_data();
    void scriptedLogin();
    void scriptedSignatureCert_data();
    void scriptedSignatureCert();
};

void TstHiSecure::initTestCase()
{
    const QString error = Lib.Load();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// The launcher's updater compares these with the versions it requires.
void TstHiSecure::fileVersions()
{
    const QDir bin(QStringLiteral(VELMORA_BIN_DIR));
    QCOMPARE(ReadFileVersion(bin.filePath(QStringLiteral("HiSecure.dll"))), std::optional(TFileVersion{7, 0, 7, 0}));
    QCOMPARE(ReadFileVersion(bin.filePath(QStringLiteral("HiCOSPKCS11.dll"))),
             std::optional(TFileVersion{3, 0, 1, 41495}));
}

void TstHiSecure::closedContextAndMissingModule()
{
    PKCS11 p11{&p11, &p11, &p11}; // whatever it held before
    QCOMPARE(Lib.InitLibrary("no-such-module.so", &p11), HS_ERR_MODULE);
    QCOMPARE(p11.module, nullptr);
    QCOMPARE(Lib.CloseLibrary(&p11), HS_OK);
    uint32_t slotIds[10], count = 10, status = 0;
    QCOMPARE(Lib.GetSlotID(&p11, slotIds, &count), HS_ERR_NOT_INITIALIZED);
    QVERIFY(Lib.IsTokenPresent(&p11, 1) != 1);
    QCOMPARE(Lib.LoginToken(&p11, 1, nullptr, &status), HS_ERR_NOT_INITIALIZED);
    QCOMPARE(status, HS_SW_UNKNOWN);

    // The forwarding module without the module it forwards to.
    const QByteArray saved = qgetenv("VELMORA_PKCS11_MODULE");
    qputenv("VELMORA_PKCS11_MODULE", "/nonexistent/libpkcs11.so");
    QCOMPARE(Lib.InitLibrary(ModulePath().constData(), &p11), HS_ERR_MODULE);
    qputenv("VELMORA_PKCS11_MODULE", saved);
}

// A module named without a folder is the one beside the program (or the
// system's), never one planted in the current folder or in a folder along
// PATH: it would be loaded into the process that takes the PIN.
void TstHiSecure::moduleByNameOnlyFromProgramFolder()
{
    TScriptedCard card({QStringLiteral("pin=246810")});
    // The build's paths have no drive letter on Windows: made whole before
    // the current folder (and with it the current drive) changes.
    const QString module = QFileInfo(QStringLiteral(VELMORA_SCRIPTED_MODULE)).absoluteFilePath();
    const QString name = QStringLiteral("velmora-planted-module-%1.%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QFileInfo(module).suffix());
    const QByteArray bareName = QFile::encodeName(name);
    QTemporaryDir planted;
    QVERIFY(QFile::copy(module, planted.filePath(name)));
    const QString savedFolder = QDir::currentPath();
    const QByteArray savedPath = qgetenv("PATH");
    const QString beside = QDir(ProgramFolder()).filePath(name);
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(savedFolder);
        qputenv("PATH", savedPath);
        QFile::remove(beside);
    });
    QVERIFY(QDir::setCurrent(planted.path()));
    qputenv("PATH",
            QFile::encodeName(QDir::toNativeSeparators(planted.path())) + QDir::listSeparator().toLatin1() + savedPath);
    PKCS11 p11{};
    QCOMPARE(Lib.InitLibrary(bareName.constData(), &p11), HS_ERR_MODULE);
    QCOMPARE(Lib.CloseLibrary(&p11), HS_OK);
    // Named by its path, the same file loads.
    const QByteArray path = QFile::encodeName(QDir::toNativeSeparators(planted.filePath(name)));
    QCOMPARE(Lib.InitLibrary(path.constData(), &p11), HS_OK);
    QCOMPARE(Lib.CloseLibrary(&p11), HS_OK);
    // Beside the program, the bare name finds it.
    QVERIFY(QFile::copy(module, beside));
    QCOMPARE(Lib.InitLibrary(bareName.constData(), &p11), HS_OK);
    QCOMPARE(Lib.CloseLibrary(&p11), HS_OK);
}

// Subjects of the certificates tests/cardlib/CMakeLists.txt makes.
void TstHiSecure::subjectText_data()
{
    QTest::addColumn<QString>("cert");
    QTest::addColumn<QString>("text");

    QTest::newRow("citizen, C first as issued") << "citizen" << u"C=TW, CN=丙丁, serialNumber=A123456789"_qs;
    QTest::newRow("organisation") << "organisation" << u"C=TW, O=甲, CN=乙"_qs;
    QTest::newRow("blanks inside stay unquoted") << "blanks" << u"C=TW, OU=Fire Bureau, CN=John Smith"_qs;
    QTest::newRow("comma and quote quote the item")
        << "quoted" << u"C=TW, \"O=Fire, Rescue\", \"CN=say \"\"hi\"\"\""_qs;
    // Both halves of a two-valued item in their order; a type without a short name by its identifier.
    QTest::newRow("types, two values in one item, leading blank")
        << "types"
        << u"DC=tw, DC=gov, C=TW, ST=臺北市, L=中正區, O=消防署, OU=資訊室, title=技正, 2.5.4.51=七號, \"CN= lead\""_qs;
    // 293 bytes: the 255 that fit with the zero end inside a character of the
    // unit's name, which is cut before it.
    QTest::newRow("long organisation cut to fit")
        << "long" << u"C=TW, O=%1, OU=%2"_qs.arg(QString(60, u'消'), QString(20, u'防'));
}

void TstHiSecure::subjectText()
{
    QFETCH(QString, cert);
    QFETCH(QString, text);
    TCert parsed;
    QVERIFY(LoadCert(cert, parsed));
    std::array<char, 256> buffer{};
    uint32_t length = 256;
    QCOMPARE(Lib.GetSubjectDN(parsed.Handle, HS_DN_UTF8, buffer.data(), &length), HS_OK);
    QCOMPARE(QString::fromUtf8(buffer.data(), length), text);
    QCOMPARE(buffer[length], '\0');
}

void TstHiSecure::directoryAttributes_data()
{
    QTest::addColumn<QString>("cert");
    QTest::addColumn<QByteArray>("subjectType");
    QTest::addColumn<QByteArray>("citizenTail");
    QTest::addColumn<QByteArray>("orgId");
    QTest::addColumn<QByteArray>("entityOid");

    const QByteArray none = "<not found>", bad = "<bad certificate>";
    QTest::newRow("all four") << "full" << QByteArray("2.16.886.1.100.3.2.3.4") << QByteArray("6789")
                              << QByteArray("12345678") << QByteArray("E0000042");
    // A missing identifier is an error; a missing subject type only means no listed type.
    QTest::newRow("subject type only") << "typeonly" << QByteArray("2.16.886.1.100.3.1.1") << none << none << none;
    QTest::newRow("no extension") << "plain" << QByteArray() << none << none << none;
    // Code page 950: 消防署, 中; 𠮷 and é are not in it.
    QTest::newRow("UTF-8 strings in the code page")
        << "chinese" << QByteArray("2.16.886.1.100.3.1.1") << QByteArray("?1") << QByteArray::fromHex("aef8a8beb870")
        << QByteArray("?\xa4\xa4");
    QTest::newRow("BMP string in the code page")
        << "bmp" << QByteArray("2.16.886.1.100.3.1.1") << none << QByteArray::fromHex("bb4fc657") << none;
    QTest::newRow("a string type no identifier takes")
        << "visible" << QByteArray("2.16.886.1.100.3.1.1") << none << bad << none;
    QTest::newRow("extension not a sequence") << "notseq" << bad << bad << bad << bad;
    QTest::newRow("attribute not an attribute") << "badattr" << bad << bad << bad << bad;
    QTest::newRow("attribute without a value") << "emptyset" << bad << none << none << none;
    QTest::newRow("number where text belongs")
        << "intvalue" << QByteArray("2.16.886.1.100.3.1.1") << bad << none << none;
    // Attributes are read in order: one found before the broken one still answers.
    QTest::newRow("good attribute, then a broken one")
        << "goodthenbad" << QByteArray("2.16.886.1.100.3.1.1") << bad << bad << bad;
}

void TstHiSecure::directoryAttributes()
{
    QFETCH(QString, cert);
    QFETCH(QByteArray, subjectType);
    QFETCH(QByteArray, citizenTail);
    QFETCH(QByteArray, orgId);
    QFETCH(QByteArray, entityOid);
    TCert parsed;
    QVERIFY(LoadCert(cert, parsed));
    QCOMPARE(Answer(Lib.GetSubjectTypeOID, parsed.Handle), subjectType);
    QCOMPARE(Answer(Lib.GetTailOfCitizenID, parsed.Handle), citizenTail);
    QCOMPARE(Answer(Lib.GetUniformOrganizationID, parsed.Handle), orgId);
    QCOMPARE(Answer(Lib.GetEntityOID, parsed.Handle), entityOid);
}

void TstHiSecure::validityAndSerial_data()
{
    QTest::addColumn<QString>("cert");
    QTest::addColumn<QList<int>>("notBefore"); // year-1900, month-1, day, h, m, s, day of week, day of year
    QTest::addColumn<QList<int>>("notAfter");
    QTest::addColumn<QByteArray>("serial");

    // 2020-01-02 was a Thursday, 2024-05-01 a Wednesday, day 121 of a leap year.
    // The number's bytes as certificate tools print them, without DER's sign byte.
    QTest::newRow("dates and a serial with a sign byte")
        << "dates" << QList<int>{120, 0, 2, 3, 4, 5, 4, 1} << QList<int>{124, 4, 1, 15, 59, 59, 3, 121}
        << QByteArray("a1b2c3d4");
    // Two-digit years before 2000, four-digit ones from 2050; 20 bytes with the top bit set.
    QTest::newRow("both time forms, long serial")
        << "century" << QList<int>{99, 11, 31, 23, 59, 59, 5, 364} << QList<int>{150, 0, 1, 0, 0, 0, 6, 0}
        << QByteArray("8fffffffffffffffffffffffffffffffffffff01");
}

void TstHiSecure::validityAndSerial()
{
    QFETCH(QString, cert);
    QFETCH(QList<int>, notBefore);
    QFETCH(QList<int>, notAfter);
    QFETCH(QByteArray, serial);
    TCert parsed;
    QVERIFY(LoadCert(cert, parsed));
    HiSecureTime before{}, after{};
    QCOMPARE(Lib.GetNotBefore(parsed.Handle, &before), HS_OK);
    QCOMPARE(Lib.GetNotAfter(parsed.Handle, &after), HS_OK);
    auto fields = [](const HiSecureTime& t) {
        return QList<int>{t.tm_year, t.tm_mon,  t.tm_mday, t.tm_hour, t.tm_min,
                          t.tm_sec,  t.tm_wday, t.tm_yday, t.tm_isdst};
    };
    QCOMPARE(fields(before), notBefore + QList<int>{0});
    QCOMPARE(fields(after), notAfter + QList<int>{0});
    QCOMPARE(SerialOf(parsed.Handle), serial);
}

void TstHiSecure::derCopy_data()
{
    QTest::addColumn<QByteArray>("der");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("copy");

    const QByteArray cert = CertFile(QStringLiteral("full"));
    QTest::newRow("the certificate") << cert << HS_OK << cert;
    QTest::newRow("bytes after it are not part of it") << cert + QByteArray(7, 'x') << HS_OK << cert;
    QTest::newRow("one byte short") << cert.chopped(1) << HS_ERR_CERTIFICATE << QByteArray();
    QTest::newRow("no certificate") << QByteArray("not a certificate") << HS_ERR_CERTIFICATE << QByteArray();
    QTest::newRow("nothing") << QByteArray() << HS_ERR_CERTIFICATE << QByteArray();
}

void TstHiSecure::derCopy()
{
    QFETCH(QByteArray, der);
    QFETCH(int, result);
    QFETCH(QByteArray, copy);
    QVERIFY(!CertFile(QStringLiteral("full")).isEmpty());
    TCert parsed;
    const uint8_t empty = 0;
    QCOMPARE(Lib.DER2Cert(der.isEmpty() ? &empty : reinterpret_cast<const uint8_t*>(der.constData()),
                          uint32_t(der.size()), &parsed.Handle),
             result);
    if (result != HS_OK) {
        QCOMPARE(parsed.Handle, nullptr);
        return;
    }
    QByteArray back(copy.size() + 8, '\0');
    uint32_t length = uint32_t(back.size());
    QCOMPARE(Lib.Cert2DER(parsed.Handle, reinterpret_cast<uint8_t*>(back.data()), &length), HS_OK);
    QCOMPARE(back.left(int(length)), copy);
}

void TstHiSecure::buffersNeverOverrun_data()
{
    QTest::addColumn<bool>("subject");
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("result");

    // "C=TW, CN=Fit" is 12 bytes and a terminating zero; the serial is 5 bytes.
    QTest::newRow("text with its zero") << true << 13 << HS_OK;
    QTest::newRow("text cut to leave room for its zero") << true << 12 << HS_OK;
    QTest::newRow("text, no room") << true << 0 << HS_ERR_BUFFER_TOO_SMALL;
    QTest::newRow("serial, exact") << false << 5 << HS_OK;
    QTest::newRow("serial, one short") << false << 4 << HS_ERR_BUFFER_TOO_SMALL;
}

void TstHiSecure::buffersNeverOverrun()
{
    QFETCH(bool, subject);
    QFETCH(int, room);
    QFETCH(int, result);
    TCert cert;
    QVERIFY(LoadCert(QStringLiteral("fit"), cert));
    QByteArray buffer(32, char(0xAA));
    uint32_t length = uint32_t(room);
    const int32_t answer =
        subject ? Lib.GetSubjectDN(cert.Handle, HS_DN_UTF8, buffer.data(), &length)
                : Lib.GetCertSerialNumber(cert.Handle, reinterpret_cast<uint8_t*>(buffer.data()), &length);
    QCOMPARE(answer, result);
    QCOMPARE(buffer.mid(room), QByteArray(32 - room, char(0xAA)));
    if (result == HS_OK)
        QCOMPARE(length, uint32_t(subject ? room - 1 : room));
    else
        QCOMPARE(buffer.left(room), QByteArray(room, char(0xAA)));
}

void TstHiSecure::scriptedLogin_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QByteArray>("pin");
    QTest::addColumn<int>("result");
    QTest::addColumn<uint>("statusWord");

    const QString pin = QStringLiteral("pin=246810");
    QTest::newRow("right PIN") << QStringList{pin} << QByteArray("246810") << HS_OK << HS_SW_OK;
    QTest::newRow("wrong PIN, no try counter")
        << QStringList{pin} << QByteArray("135790") << HS_PIN_INCORRECT << HS_SW_PIN_WRONG;
    QTest::newRow("wrong PIN, count low") << QStringList{pin, QStringLiteral("flags=0x10000")} << QByteArray("135790")
                                          << HS_PIN_INCORRECT << HS_SW_PIN_TWO_LEFT;
    QTest::newRow("wrong PIN, final try wins over count low")
        << QStringList{pin, QStringLiteral("flags=0x30000")} << QByteArray("135790") << HS_PIN_INCORRECT
        << HS_SW_PIN_ONE_LEFT;
    QTest::newRow("locked") << QStringList{pin, QStringLiteral("locked=1")} << QByteArray("246810") << HS_PIN_LOCKED
                            << HS_SW_PIN_BLOCKED;
    QTest::newRow("shorter than the card takes") << QStringList{pin, QStringLiteral("minPin=7")} << QByteArray("246810")
                                                 << HS_PIN_LEN_RANGE << HS_SW_WRONG_LENGTH;
    QTest::newRow("longer than the card takes") << QStringList{pin, QStringLiteral("maxPin=8")}
                                                << QByteArray("246810246") << HS_PIN_LEN_RANGE << HS_SW_WRONG_LENGTH;
    // CKR_TOKEN_NOT_PRESENT in the result.
    QTest::newRow("no card") << QStringList{pin, QStringLiteral("token=0")} << QByteArray("246810") << int(0xDB0000E0)
                             << HS_SW_UNKNOWN;
}

void TstHiSecure::scriptedLogin()
{
    QFETCH(QStringList, script);
    QFETCH(QByteArray, pin);
    QFETCH(int, result);
    QFETCH(uint, statusWord);
    TScriptedCard card(script);
    TScriptedContext context;
    QCOMPARE(context.Init(), HS_OK);
    QCOMPARE(Lib.IsTokenPresent(&context.p11, TScriptedCard::Slot), script.contains(u"token=0"_qs) ? 0 : 1);
    uint32_t status = 0;
    QCOMPARE(Lib.LoginToken(&context.p11, TScriptedCard::Slot, pin.constData(), &status), result);
    QCOMPARE(status, statusWord);
    // A failed login leaves no session behind.
    TCert cert;
    QCOMPARE(Lib.GetSignatureCert(&context.p11, &cert.Handle), result == HS_OK ? HS_OK : HS_ERR_NO_SESSION);
}

void TstHiSecure::scriptedSignatureCert_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<bool>("logIn");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("subject");

    const QStringList keyed{u"pin=246810"_qs,  u"cert.1=%certs%/plain.der"_qs,
                            u"certId.1=0a"_qs, u"cert.2=%certs%/types.der"_qs,
                            u"certId.2=01"_qs, u"key=01"_qs};
    const QString types =
        u"DC=tw, DC=gov, C=TW, ST=臺北市, L=中正區, O=消防署, OU=資訊室, title=技正, 2.5.4.51=七號, \"CN= lead\""_qs;
    // Private keys are hidden before login: the public half points the way.
    QTest::newRow("the keyed certificate, logged out") << keyed << false << HS_OK << types;
    QTest::newRow("the keyed certificate, logged in") << keyed << true << HS_OK << types;
    QTest::newRow("no key: the first") << QStringList{u"cert.1=%certs%/quoted.der"_qs, u"cert.2=%certs%/citizen.der"_qs}
                                       << false << HS_OK << u"C=TW, \"O=Fire, Rescue\", \"CN=say \"\"hi\"\"\""_qs;
    QTest::newRow("no certificate") << QStringList{u"key=01"_qs} << false << HS_OK << QString();
    // The file is missing: the certificate's value is empty.
    QTest::newRow("a value that is no certificate")
        << QStringList{u"cert.1=%certs%/missing.der"_qs} << false << HS_ERR_CERTIFICATE << QString();
}

void TstHiSecure::scriptedSignatureCert()
{
    QFETCH(QStringList, script);
    QFETCH(bool, logIn);
    QFETCH(int, result);
    QFETCH(QString, subject);
    TScriptedCard card(script);
    TScriptedContext context;
    QCOMPARE(context.Init(), HS_OK);
    uint32_t status = 0;
    QCOMPARE(Lib.LoginToken(&context.p11, TScriptedCard::Slot, logIn ? "246810" : nullptr, &status), HS_OK);
    TCert cert;
    QCOMPARE(Lib.GetSignatureCert(&context.p11, &cert.Handle), result);
    QCOMPARE(cert.Handle != nullptr, !subject.isEmpty());
    if (!cert.Handle)
        return;
    std::array<char, 256> buffer{};
    uint32_t length = 256;
    QCOMPARE(Lib.GetSubjectDN(cert.Handle, HS_DN_UTF8, buffer.data(), &length), HS_OK);
    QCOMPARE(QString::fromUtf8(buffer.data(), length), subject);
    QCOMPARE(Lib.LogoutToken(&context.p11), HS_OK);
}

QTEST_GUILESS_MAIN(TstHiSecure)
#include "tst_HiSecure.moc"
