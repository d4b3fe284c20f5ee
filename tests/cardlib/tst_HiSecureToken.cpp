// The card library against real SoftHSM2 tokens through the forwarding module.

#include "tests/cardlib/CardLibrary.h"
#include "tests/testsupport/TokenFixture.h"

#include <QtTest>
#include <array>

namespace {

// An initialised context, closed when it ends.
struct TContext
{
    // Value-initialised, so the destructor hands CloseLibrary a zeroed struct when Init was never
    // called.
    PKCS11 p11{};
    // Kept out of the constructor so each test can compare the library's own result code against
    // HS_OK.
    int32_t Init() { return Lib.InitLibrary(ModulePath().constData(), &p11); }
    // Each TContext is one library session from Init to the end of its scope; slotsOfToken closes
    // its first context in an inner block before the card is removed.
    ~TContext() { Lib.CloseLibrary(&p11); }

    // The slot answering exactly 1, or -1.
    qint64 CardSlot()
    {
        // Ten entries of room; count goes in as that capacity and comes back as the number of slot
        // ids written.
        std::array<uint32_t, 10> slotIds{};
        uint32_t count = 10;
        if (Lib.GetSlotID(&p11, slotIds.data(), &count) != HS_OK)
            return -1;
        // Only an answer of exactly 1 counts, and the first such slot wins: with slots {3, 4}
        // answering 0 and 1, slot 4 is returned.
        for (uint32_t i = 0; i < count; ++i) {
            if (Lib.IsTokenPresent(&p11, slotIds[i]) == 1)
                return slotIds[i];
        }
        // Also the result when GetSlotID fails; qint64 keeps -1 apart from every possible uint32_t
        // slot id.
        return -1;
    }
};

} // namespace

// Each test builds its own token through TTokenFixture and opens its own TContext, so no token or
// session carries over between tests.
class TstHiSecureToken : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void slotsOfToken();
    void loginResults_data();
    void loginResults();
    void unknownPinLimits_data();
    void unknownPinLimits();
    void failedLoginLeavesCardClosedAndUsable();
    void signatureCertificate();
};

void TstHiSecureToken::initTestCase()
{
    // Load returns its error text, empty on success; every later test calls Lib, so a load failure
    // stops the run here.
    const QString error = Lib.Load();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TstHiSecureToken::slotsOfToken()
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
        // Exactly two slots, and answers summing to 1 means one slot answers 1 and the other 0.
        QCOMPARE(count, 2u);
        QCOMPARE(Lib.IsTokenPresent(&context.p11, slotIds[0]) + Lib.IsTokenPresent(&context.p11, slotIds[1]), 1);

        // Room for one: one written, nothing past it.
        std::array<uint32_t, 3> small{0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE};
        // count on input is the capacity; the fill values in small let the last compare show that
        // nothing was written beyond it.
        count = 1;
        QCOMPARE(Lib.GetSlotID(&context.p11, small.data(), &count), HS_OK);
        QCOMPARE(count, 1u);
        QCOMPARE(small[0], slotIds[0]);
        QCOMPARE(small[1], 0xEEEEEEEEu);
    }
    // Removed only after the inner context has closed; a fresh context must then find no slot
    // answering 1.
    token.RemoveCard();
    TContext context;
    QCOMPARE(context.Init(), HS_OK);
    QCOMPARE(context.CardSlot(), -1);
}

void TstHiSecureToken::loginResults_data()
{
    QTest::addColumn<QByteArray>("pin");
    // Kept apart from the empty pin because constData of an empty QByteArray gives an empty
    // string, not a null pointer.
    QTest::addColumn<bool>("nullPin");
    QTest::addColumn<int>("result");
    QTest::addColumn<uint>("statusWord");

    QTest::newRow("right PIN") << TTokenFixture::Pin() << false << HS_OK << HS_SW_OK;
    QTest::newRow("no PIN opens the card") << QByteArray() << true << HS_OK << HS_SW_OK;
    // SoftHSM marks the count low after a wrong PIN: two tries left.
    QTest::newRow("wrong PIN") << QByteArray("654321") << false << HS_PIN_INCORRECT << HS_SW_PIN_TWO_LEFT;
    QTest::newRow("too short") << QByteArray("123") << false << HS_PIN_LEN_RANGE << HS_SW_WRONG_LENGTH;
    // A 3-byte and a 256-byte PIN get the same length result and status word, so the range is
    // checked at both ends.
    QTest::newRow("too long") << QByteArray(256, '1') << false << HS_PIN_LEN_RANGE << HS_SW_WRONG_LENGTH;
}

void TstHiSecureToken::loginResults()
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
    // Stops the test before a -1 could be cast into a slot id.
    QVERIFY(slot >= 0);
    // Starts at 0, so a call that never writes status only passes where the row expects 0.
    uint32_t status = 0;
    QCOMPARE(Lib.LoginToken(&context.p11, uint32_t(slot), nullPin ? nullptr : pin.constData(), &status), result);
    QCOMPARE(status, statusWord);
}

void TstHiSecureToken::unknownPinLimits_data()
{
    QTest::addColumn<QByteArray>("limits");
    QTest::addColumn<QByteArray>("pin");
    QTest::addColumn<int>("result");
    // limits is "minimum,maximum"; the last row gives HS_PIN_LEN_RANGE for the fixture PIN, so the
    // 7 to 8 range there is enforced while the other pairs leave the length to the card.
    QTest::newRow("maximum 0, right PIN") << QByteArray("4,0") << TTokenFixture::Pin() << HS_OK;
    QTest::newRow("maximum 0, wrong PIN") << QByteArray("4,0") << QByteArray("654321") << HS_PIN_INCORRECT;
    QTest::newRow("minimum above maximum") << QByteArray("8,6") << TTokenFixture::Pin() << HS_OK;
    QTest::newRow("known limits still count") << QByteArray("7,8") << TTokenFixture::Pin() << HS_PIN_LEN_RANGE;
}

// Limits a module does not know leave the PIN to the card.
void TstHiSecureToken::unknownPinLimits()
{
    QFETCH(QByteArray, limits);
    QFETCH(QByteArray, pin);
    QFETCH(int, result);
    TTokenFixture token;
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
    // The target must be copied from VELMORA_PKCS11_MODULE before the next line overwrites that
    // variable with the limits module.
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

void TstHiSecureToken::failedLoginLeavesCardClosedAndUsable()
{
    TTokenFixture token;
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
    TContext context;
    QCOMPARE(context.Init(), HS_OK);
    const uint32_t slot = uint32_t(context.CardSlot());
    uint32_t status = 0;
    QCOMPARE(Lib.LoginToken(&context.p11, slot, "000000", &status), HS_PIN_INCORRECT);
    void* cert = nullptr;
    // After a refused PIN no session is left open, and the next line shows the card can still be
    // opened.
    QCOMPARE(Lib.GetSignatureCert(&context.p11, &cert), HS_ERR_NO_SESSION);
    QCOMPARE(Lib.LoginToken(&context.p11, slot, TTokenFixture::Pin().constData(), &status), HS_OK);
    QCOMPARE(Lib.LogoutToken(&context.p11), HS_OK);
    // Logging out ends the session, so the certificate call fails again.
    QCOMPARE(Lib.GetSignatureCert(&context.p11, &cert), HS_ERR_NO_SESSION);
}

void TstHiSecureToken::signatureCertificate()
{
    // The certificate paired with the key wins over a certificate without one,
    // whether private keys are visible (logged in) or not.
    TTokenFixture token({.DecoySubject = QStringLiteral("/C=TW/CN=Decoy")});
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
    // The first pass opens the card with a null PIN, the second with the fixture PIN; each pass
    // uses a fresh context.
    for (const char* pin : {static_cast<const char*>(nullptr), TTokenFixture::Pin().constData()}) {
        TContext context;
        QCOMPARE(context.Init(), HS_OK);
        uint32_t status = 0;
        QCOMPARE(Lib.LoginToken(&context.p11, uint32_t(context.CardSlot()), pin, &status), HS_OK);
        TCert cert;
        QCOMPARE(Lib.GetSignatureCert(&context.p11, &cert.Handle), HS_OK);
        QVERIFY(cert.Handle);
        // The serial of the paired certificate, not the decoy's.
        QCOMPARE(SerialOf(cert.Handle), QByteArray("0123456789abcdef"));
    }

    TTokenFixture bare({.NoCertificate = true});
    QVERIFY2(bare.Make(), qPrintable(bare.ErrorText()));
    TContext context;
    QCOMPARE(context.Init(), HS_OK);
    uint32_t status = 0;
    QCOMPARE(Lib.LoginToken(&context.p11, uint32_t(context.CardSlot()), nullptr, &status), HS_OK);
    // Preset to a non-null address, so the compare below shows that GetSignatureCert wrote
    // nullptr; with no certificate it still returns HS_OK.
    void* cert = &status;
    QCOMPARE(Lib.GetSignatureCert(&context.p11, &cert), HS_OK);
    QCOMPARE(cert, nullptr);
}

// No GUI application object is needed here, unlike the message box tests.
QTEST_GUILESS_MAIN(TstHiSecureToken)
#include "tst_HiSecureToken.moc"
