// The card library against real SoftHSM2 tokens through the forwarding module,
// and its certificate readers on certificates made by openssl.

#include "cardlib/HiSecure/HiSecure.h"
#include "platform/os/FileVersionInfo.h"
#include "platform/os/Library.h"
#include "tests/testsupport/TestFiles.h"
#include "tests/testsupport/TestProcess.h"
#include "tests/testsupport/TokenFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <array>

namespace {

// The library's exports, bound by name as any user binds them.
struct TCardLibrary
{
    TLibrary Library;
#define VELMORA_EXPORT_FIELD(name) decltype(&::name) name = nullptr;
    VELMORA_EXPORT_FIELD(InitLibrary)
    VELMORA_EXPORT_FIELD(CloseLibrary)
    VELMORA_EXPORT_FIELD(GetSlotID)
    VELMORA_EXPORT_FIELD(IsTokenPresent)
    VELMORA_EXPORT_FIELD(LoginToken)
    VELMORA_EXPORT_FIELD(LogoutToken)
    VELMORA_EXPORT_FIELD(GetSignatureCert)
    VELMORA_EXPORT_FIELD(GetCertSerialNumber)
    VELMORA_EXPORT_FIELD(DER2Cert)
    VELMORA_EXPORT_FIELD(GetSubjectDN)
    VELMORA_EXPORT_FIELD(FreeCert)
    VELMORA_EXPORT_FIELD(GetSubjectTypeOID)
    VELMORA_EXPORT_FIELD(GetTailOfCitizenID)
    VELMORA_EXPORT_FIELD(GetUniformOrganizationID)
    VELMORA_EXPORT_FIELD(GetEntityOID)
    VELMORA_EXPORT_FIELD(GetNotBefore)
    VELMORA_EXPORT_FIELD(GetNotAfter)
#undef VELMORA_EXPORT_FIELD
};

TCardLibrary Lib;

const QByteArray ModulePath = QFile::encodeName(BinPath(QStringLiteral("HiCOSPKCS11.dll")));

// An initialised context, closed when it ends.
struct TContext
{
    PKCS11 p11{};
    int32_t Init() { return Lib.InitLibrary(ModulePath.constData(), &p11); }
    ~TContext() { Lib.CloseLibrary(&p11); }

    // The slot answering exactly 1, or -1.
    qint64 CardSlot()
    {
        std::array<uint32_t, 10> slotIds{};
        uint32_t count = 10;
        if (Lib.GetSlotID(&p11, slotIds.data(), &count) != HS_OK)
            return -1;
        for (uint32_t i = 0; i < count; ++i) {
            if (Lib.IsTokenPresent(&p11, slotIds[i]) == 1)
                return slotIds[i];
        }
        return -1;
    }
};

// A parsed certificate, freed when it ends.
struct TCert
{
    void* Handle = nullptr;
    ~TCert() { Lib.FreeCert(Handle); }
};

bool LoadCert(const TTokenOptions& options, TCert& cert, QString& error)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cert.der"));
    if (!TTokenFixture::MakeCertificate(options, path, &error))
        return false;
    const QByteArray der = ReadAll(path);
    return Lib.DER2Cert(reinterpret_cast<const uint8_t*>(der.constData()), uint32_t(der.size()), &cert.Handle) == HS_OK;
}

QByteArray ReadText(decltype(&::GetSubjectTypeOID) reader, void* cert, int32_t* result)
{
    std::array<char, 256> buffer{};
    uint32_t length = 256;
    *result = reader(cert, buffer.data(), &length);
    return QByteArray(buffer.data(), *result == HS_OK ? int(length) : 0);
}

QByteArray SerialOf(void* cert)
{
    std::array<uint8_t, 256> buffer{};
    uint32_t length = 256;
    if (Lib.GetCertSerialNumber(cert, buffer.data(), &length) != HS_OK)
        return "(failed)";
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), int(length)).toHex();
}

} // namespace

class TstHiSecure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileVersions();
    void slotsOfToken();
    void loginResults_data();
    void loginResults();
    void unknownPinLimits_data();
    void unknownPinLimits();
    void failedLoginLeavesCardClosedAndUsable();
    void signatureCertificate();
    void closedContextAndMissingModule();
    void subjectText_data();
    void subjectText();
    void directoryAttributes();
    void validityAndSerial();
    void buffersNeverOverrun_data();
    void buffersNeverOverrun();
};

void TstHiSecure::initTestCase()
{
    QVERIFY2(Lib.Library.Load(BinPath(QStringLiteral("HiSecure.dll"))), qPrintable(Lib.Library.ErrorText()));
#define VELMORA_BIND(name)                                                                                             \
    Lib.name = reinterpret_cast<decltype(&::name)>(Lib.Library.Symbol(#name));                                         \
    QVERIFY2(Lib.name, #name);
    VELMORA_BIND(InitLibrary)
    VELMORA_BIND(CloseLibrary)
    VELMORA_BIND(GetSlotID)
    VELMORA_BIND(IsTokenPresent)
    VELMORA_BIND(LoginToken)
    VELMORA_BIND(LogoutToken)
    VELMORA_BIND(GetSignatureCert)
    VELMORA_BIND(GetCertSerialNumber)
    VELMORA_BIND(DER2Cert)
    VELMORA_BIND(GetSubjectDN)
    VELMORA_BIND(FreeCert)
    VELMORA_BIND(GetSubjectTypeOID)
    VELMORA_BIND(GetTailOfCitizenID)
    VELMORA_BIND(GetUniformOrganizationID)
    VELMORA_BIND(GetEntityOID)
    VELMORA_BIND(GetNotBefore)
    VELMORA_BIND(GetNotAfter)
#undef VELMORA_BIND
}

// The launcher's updater compares these with the versions it requires.
void TstHiSecure::fileVersions()
{
    QCOMPARE(ReadFileVersion(BinPath(QStringLiteral("HiSecure.dll"))), std::optional(TFileVersion{7, 0, 7, 0}));
    QCOMPARE(ReadFileVersion(BinPath(QStringLiteral("HiCOSPKCS11.dll"))), std::optional(TFileVersion{3, 0, 1, 41495}));
}

void TstHiSecure::slotsOfToken()
{
    TTokenFixture token;
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
    {
        TContext context;
        QCOMPARE(context.Init(), HS_OK);
        // SoftHSM lists the token and one empty, uninitialised token: only the first is a card.
        std::array<uint32_t, 10> slotIds{};
        uint32_t count = 10;
        QCOMPARE(Lib.GetSlotID(&context.p11, slotIds.data(), &count), HS_OK);
        QCOMPARE(count, 2u);
        QCOMPARE(Lib.IsTokenPresent(&context.p11, slotIds[0]) + Lib.IsTokenPresent(&context.p11, slotIds[1]), 1);

        // Room for one: one written, nothing past it.
        std::array<uint32_t, 3> small{0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE};
        count = 1;
        QCOMPARE(Lib.GetSlotID(&context.p11, small.data(), &count), HS_OK);
        QCOMPARE(count, 1u);
        QCOMPARE(small[0], slotIds[0]);
        QCOMPARE(small[1], 0xEEEEEEEEu);
    }
    token.RemoveCard();
    TContext context;
    QCOMPARE(context.Init(), HS_OK);
    QCOMPARE(context.CardSlot(), -1);
}

void TstHiSecure::loginResults_data()
{
    QTest::addColumn<QByteArray>("pin");
    QTest::addColumn<bool>("nullPin");
    QTest::addColumn<int>("result");
    QTest::addColumn<uint>("statusWord");

    QTest::newRow("right PIN") << TTokenFixture::Pin() << false << HS_OK << HS_SW_OK;
    QTest::newRow("no PIN opens the card") << QByteArray() << true << HS_OK << HS_SW_OK;
    // SoftHSM marks the count low after a wrong PIN: two tries left.
    QTest::newRow("wrong PIN") << QByteArray("654321") << false << HS_PIN_INCORRECT << HS_SW_PIN_TWO_LEFT;
    QTest::newRow("too short") << QByteArray("123") << false << HS_PIN_LEN_RANGE << HS_SW_WRONG_LENGTH;
    QTest::newRow("too long") << QByteArray(256, '1') << false << HS_PIN_LEN_RANGE << HS_SW_WRONG_LENGTH;
}

void TstHiSecure::loginResults()
{
    QFETCH(QByteArray, pin);
    QFETCH(bool, nullPin);
    QFETCH(int, result);
    QFETCH(uint, statusWord);

    TTokenFixture token;
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
    TContext context;
    QCOMPARE(context.Init(), HS_OK);
    const qint64 slot = context.CardSlot();
    QVERIFY(slot >= 0);
    uint32_t status = 0;
    QCOMPARE(Lib.LoginToken(&context.p11, uint32_t(slot), nullPin ? nullptr : pin.constData(), &status), result);
    QCOMPARE(status, statusWord);
}

void TstHiSecure::unknownPinLimits_data()
{
    QTest::addColumn<QByteArray>("limits");
    QTest::addColumn<QByteArray>("pin");
    QTest::addColumn<int>("result");
    QTest::newRow("maximum 0, right PIN") << QByteArray("4,0") << TTokenFixture::Pin() << HS_OK;
    QTest::newRow("maximum 0, wrong PIN") << QByteArray("4,0") << QByteArray("654321") << HS_PIN_INCORRECT;
    QTest::newRow("minimum above maximum") << QByteArray("8,6") << TTokenFixture::Pin() << HS_OK;
    QTest::newRow("known limits still count") << QByteArray("7,8") << TTokenFixture::Pin() << HS_PIN_LEN_RANGE;
}

// Limits a module does not know leave the PIN to the card.
void TstHiSecure::unknownPinLimits()
{
    QFETCH(QByteArray, limits);
    QFETCH(QByteArray, pin);
    QFETCH(int, result);
    TTokenFixture token;
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
    qputenv("VELMORA_PIN_LIMITS_TARGET", qgetenv("VELMORA_PKCS11_MODULE"));
    qputenv("VELMORA_PKCS11_MODULE", VELMORA_PIN_LIMITS_MODULE);
    qputenv("VELMORA_PIN_LIMITS", limits);
    const auto restore = qScopeGuard([] { qunsetenv("VELMORA_PIN_LIMITS"); });
    TContext context;
    QCOMPARE(context.Init(), HS_OK);
    const qint64 slot = context.CardSlot();
    QVERIFY(slot >= 0);
    uint32_t status = 0;
    QCOMPARE(Lib.LoginToken(&context.p11, uint32_t(slot), pin.constData(), &status), result);
}

void TstHiSecure::failedLoginLeavesCardClosedAndUsable()
{
    TTokenFixture token;
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
    TContext context;
    QCOMPARE(context.Init(), HS_OK);
    const uint32_t slot = uint32_t(context.CardSlot());
    uint32_t status = 0;
    QCOMPARE(Lib.LoginToken(&context.p11, slot, "000000", &status), HS_PIN_INCORRECT);
    void* cert = nullptr;
    QCOMPARE(Lib.GetSignatureCert(&context.p11, &cert), HS_ERR_NO_SESSION);
    QCOMPARE(Lib.LoginToken(&context.p11, slot, TTokenFixture::Pin().constData(), &status), HS_OK);
    QCOMPARE(Lib.LogoutToken(&context.p11), HS_OK);
    QCOMPARE(Lib.GetSignatureCert(&context.p11, &cert), HS_ERR_NO_SESSION);
}

void TstHiSecure::signatureCertificate()
{
    // The certificate paired with the key wins over a certificate without one,
    // whether private keys are visible (logged in) or not.
    TTokenFixture token({.DecoySubject = QStringLiteral("/C=TW/CN=Decoy")});
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
    for (const char* pin : {static_cast<const char*>(nullptr), TTokenFixture::Pin().constData()}) {
        TContext context;
        QCOMPARE(context.Init(), HS_OK);
        uint32_t status = 0;
        QCOMPARE(Lib.LoginToken(&context.p11, uint32_t(context.CardSlot()), pin, &status), HS_OK);
        TCert cert;
        QCOMPARE(Lib.GetSignatureCert(&context.p11, &cert.Handle), HS_OK);
        QVERIFY(cert.Handle);
        QCOMPARE(SerialOf(cert.Handle), QByteArray("0123456789abcdef"));
    }

    TTokenFixture bare({.NoCertificate = true});
    QVERIFY2(bare.Make(), qPrintable(bare.ErrorText()));
    TContext context;
    QCOMPARE(context.Init(), HS_OK);
    uint32_t status = 0;
    QCOMPARE(Lib.LoginToken(&context.p11, uint32_t(context.CardSlot()), nullptr, &status), HS_OK);
    void* cert = &status;
    QCOMPARE(Lib.GetSignatureCert(&context.p11, &cert), HS_OK);
    QCOMPARE(cert, nullptr);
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
    QCOMPARE(Lib.InitLibrary(ModulePath.constData(), &p11), HS_ERR_MODULE);
    qputenv("VELMORA_PKCS11_MODULE", saved);
}

void TstHiSecure::subjectText_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("text");

    QTest::newRow("citizen, C first as issued")
        << u"/C=TW/CN=丙丁/serialNumber=A123456789"_qs << u"C=TW, CN=丙丁, serialNumber=A123456789"_qs;
    QTest::newRow("organisation") << u"/C=TW/O=甲/CN=乙"_qs << u"C=TW, O=甲, CN=乙"_qs;
    QTest::newRow("blanks inside stay unquoted")
        << u"/C=TW/OU=Fire Bureau/CN=John Smith"_qs << u"C=TW, OU=Fire Bureau, CN=John Smith"_qs;
    QTest::newRow("comma and quote quote the item")
        << u"/C=TW/O=Fire, Rescue/CN=say \"hi\""_qs << u"C=TW, \"O=Fire, Rescue\", \"CN=say \"\"hi\"\"\""_qs;
    // 293 bytes: the 255 that fit with the zero end inside a character of the
    // unit's name, which is cut before it.
    QTest::newRow("long organisation cut to fit")
        << u"/C=TW/O=%1/OU=%2/CN=測試人員"_qs.arg(QString(60, u'消'), QString(30, u'防'))
        << u"C=TW, O=%1, OU=%2"_qs.arg(QString(60, u'消'), QString(20, u'防'));
}

void TstHiSecure::subjectText()
{
    QFETCH(QString, subject);
    QFETCH(QString, text);
    TCert cert;
    QString error;
    QVERIFY2(LoadCert({.Subject = subject}, cert, error), qPrintable(error));
    std::array<char, 256> buffer{};
    uint32_t length = 256;
    QCOMPARE(Lib.GetSubjectDN(cert.Handle, HS_DN_UTF8, buffer.data(), &length), HS_OK);
    QCOMPARE(QString::fromUtf8(buffer.data(), length), text);
    QCOMPARE(buffer[length], '\0');
}

void TstHiSecure::directoryAttributes()
{
    TCert full;
    QString error;
    QVERIFY2(LoadCert({.SubjectType = QStringLiteral("2.16.886.1.100.3.2.3.4"),
                       .CitizenTail = QStringLiteral("6789"),
                       .OrgId = QStringLiteral("12345678"),
                       .EntityOid = QStringLiteral("E0000042")},
                      full, error),
             qPrintable(error));
    int32_t result = 0;
    QCOMPARE(ReadText(Lib.GetSubjectTypeOID, full.Handle, &result), QByteArray("2.16.886.1.100.3.2.3.4"));
    QCOMPARE(ReadText(Lib.GetTailOfCitizenID, full.Handle, &result), QByteArray("6789"));
    QCOMPARE(ReadText(Lib.GetUniformOrganizationID, full.Handle, &result), QByteArray("12345678"));
    QCOMPARE(ReadText(Lib.GetEntityOID, full.Handle, &result), QByteArray("E0000042"));

    // A missing identifier is an error; a missing subject type only means no listed type.
    TCert typeOnly;
    QVERIFY2(LoadCert({.SubjectType = QStringLiteral("2.16.886.1.100.3.1.1")}, typeOnly, error), qPrintable(error));
    QCOMPARE(ReadText(Lib.GetTailOfCitizenID, typeOnly.Handle, &result), QByteArray());
    QCOMPARE(result, HS_ERR_NOT_FOUND);
    TCert plain;
    QVERIFY2(LoadCert({.SubjectType = QStringLiteral("none")}, plain, error), qPrintable(error));
    QCOMPARE(ReadText(Lib.GetSubjectTypeOID, plain.Handle, &result), QByteArray());
    QCOMPARE(result, HS_OK);
    ReadText(Lib.GetEntityOID, plain.Handle, &result);
    QCOMPARE(result, HS_ERR_NOT_FOUND);
}

void TstHiSecure::validityAndSerial()
{
    TCert cert;
    QString error;
    QVERIFY2(LoadCert({.NotBefore = QStringLiteral("20200102030405Z"),
                       .NotAfter = QStringLiteral("20240501155959Z"),
                       .Serial = QStringLiteral("00a1b2c3d4")},
                      cert, error),
             qPrintable(error));
    HiSecureTime before{}, after{};
    QCOMPARE(Lib.GetNotBefore(cert.Handle, &before), HS_OK);
    QCOMPARE(Lib.GetNotAfter(cert.Handle, &after), HS_OK);
    auto fields = [](const HiSecureTime& t) {
        return QList<int>{t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday};
    };
    // 2020-01-02 was a Thursday, 2024-05-01 a Wednesday, day 121 of a leap year.
    QCOMPARE(fields(before), (QList<int>{120, 0, 2, 3, 4, 5, 4, 1}));
    QCOMPARE(fields(after), (QList<int>{124, 4, 1, 15, 59, 59, 3, 121}));
    // The number's bytes as certificate tools print them, without DER's sign byte.
    QCOMPARE(SerialOf(cert.Handle), QByteArray("a1b2c3d4"));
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
    QString error;
    QVERIFY2(LoadCert({.Subject = QStringLiteral("/C=TW/CN=Fit"), .Serial = QStringLiteral("0102030405")}, cert, error),
             qPrintable(error));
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

QTEST_GUILESS_MAIN(TstHiSecure)
#include "tst_HiSecure.moc"
