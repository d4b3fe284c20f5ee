// The card checks, against a real SoftHSM2 token through our card library and
// the forwarding module, and against the scripted fake card library for the
// answers a software token never gives.

#include "cardlogin/MessageBox.h"
#include "cardlogin/uCDC2.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/testsupport/CardLibraryFixture.h"
#include "tests/testsupport/FakeCard.h"
#include "tests/testsupport/TokenFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

using TKind = TCardLibraryFixture::TKind;

// The message of the Exception the action raises; empty when none.
QString ErrorOf(const std::function<void()>& action)
{
    // Only Exception is caught; any other exception leaves the test. An Exception with an empty
    // message cannot be told apart from no exception.
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

// A card in slot 7 with a valid citizen certificate.
void UseValidCard(TFakeCard& card)
{
    // notAfter is in UTC and is read back as 23:59:59 local card time, eight hours later, as
    // serialAndDates shows; the serialNumber item of the subject is left out of the name.
    card.Set({{"slots", "7"},
              {"present.7", "1"},
              {"serial", "0a1bff"},
              {"subjectType", "2.16.886.1.100.3.1.1"},
              {"citizenTail", "6789"},
              {"orgId", "12345678"},
              {"entityOid", "E0042"},
              {"subject", u"C=TW, CN=丙丁, serialNumber=0000000011"_qs},
              {"notBefore", "2020-01-01 00:00:00"},
              {"notAfter", "2099-12-31 15:59:59"}});
}

// "a=1;b=2" into the card's script.
void Apply(TFakeCard& card, const QString& entries)
{
    // Empty entries are skipped, so an empty script sets nothing. Only the first '=' splits, so
    // "slots=" sets slots to empty. An entry without '=' uses the whole entry as both key and
    // value, since left(-1) and mid(0) both return the full string.
    for (const QString& entry : entries.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(u'=');
        card.Set(entry.left(equals), entry.mid(equals + 1));
    }
}

QString UtcDay(int daysFromToday, const char* time)
{
    // In these format strings mm is the month and nn the minutes; UtcDay(-1, "15:59:59") gives
    // yesterday's date followed by " 15:59:59".
    return FormatDateTime(QStringLiteral("yyyy-mm-dd"), Date() + daysFromToday) + u' ' + QLatin1String(time);
}

// Raised by CheckCardType(true) when no slot answers with a card.
const QString NoCardMessage = u"請確認讀卡機已正確安裝，憑證卡片已可正常讀取。"_qs;
// The text raised for a failing library call or a missing export the checks use.
const QString LibraryMessage = u"無法正常使用憑證管理工具"_qs;

} // namespace

class TstUCDC2 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // The binding
    void missingLibrary();
    void libraryClosedAndUnloaded_data();
    void libraryClosedAndUnloaded();
    void slotSearch_data();
    void slotSearch();

    // What the card says
    void cardIdentity_data();
    void cardIdentity();
    void cardName_data();
    void cardName();
    void serialAndDates();
    void libraryFailures_data();
    void libraryFailures();

    // Validity and PIN
    void checkValid_data();
    void checkValid();
    void refusedPin_data();
    void refusedPin();
    void acceptedPin();

    // The real card library on a SoftHSM2 token
    void realToken();
    void realTokenRemoved();
    void realTokenLongSubject();
    void plainMessageBox();

private:
    // Rebuilt before each test with the fake library; tests that need another kind install it
    // again.
    std::unique_ptr<TCardLibraryFixture> FLibrary;
    // Each text passed to ShowMessage while FMessages is alive, in order.
    QStringList FShown;
    std::unique_ptr<TShowMessageScope> FMessages;
};

void TstUCDC2::initTestCase()
{
    // plainMessageBox expects this name as the box's window title.
    QApplication::setApplicationDisplayName(u"Velmora登入"_qs);
}

void TstUCDC2::init()
{
    FLibrary = std::make_unique<TCardLibraryFixture>();
    QVERIFY2(FLibrary->Install(TKind::Fake), qPrintable(FLibrary->ErrorText()));
    FShown.clear();
    FMessages.reset(); // scopes end in the reverse order of their start
    // Captures this, so the scope must not outlive the test object.
    FMessages = std::make_unique<TShowMessageScope>([this](const QString& text) { FShown << text; });
}

void TstUCDC2::missingLibrary()
{
    // The constructor itself raises the missing-library error, naming the file it looked for.
    FLibrary->Remove();
    QCOMPARE(ErrorOf([] { TCDCLogin card; }), u"未安裝憑證管理工具:HiSecure.dll"_qs);
}

void TstUCDC2::libraryClosedAndUnloaded_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("calls");

    // What a normal run records: InitLibrary with the module name, then CloseLibrary and the
    // unload.
    const QStringList initialised{"InitLibrary HiCOSPKCS11.dll", "CloseLibrary", "unload"};
    QTest::newRow("used and freed") << int(TKind::Fake) << ""
                                    << "" << initialised;
    // Even when InitLibrary fails, the library is still closed and unloaded.
    QTest::newRow("InitLibrary fails") << int(TKind::Fake) << "InitLibrary=-5" << LibraryMessage << initialised;
    QTest::newRow("an unused export missing") << int(TKind::FakeWithoutOcsp) << ""
                                              << "" << initialised;
    // A missing export the checks call is found before InitLibrary, yet CloseLibrary and the
    // unload still follow; a missing export that goes unused changes nothing.
    QTest::newRow("an export the checks call missing")
        << int(TKind::FakeWithoutLogout) << "" << LibraryMessage << QStringList{"CloseLibrary", "unload"};
}

void TstUCDC2::libraryClosedAndUnloaded()
{
    QFETCH(int, kind);
    QFETCH(QString, script);
    QFETCH(QString, error);
    QFETCH(QStringList, calls);
    QVERIFY2(FLibrary->Install(TKind(kind)), qPrintable(FLibrary->ErrorText()));
    TFakeCard card;
    Apply(card, script);
    // Construction alone runs this sequence; the object is destroyed at the end of the lambda,
    // which gives the CloseLibrary and unload calls.
    QCOMPARE(ErrorOf([] { TCDCLogin login; }), error);
    QCOMPARE(card.Calls(), calls);
}

void TstUCDC2::slotSearch_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("openedSlot");
    QTest::addColumn<int>("probes");

    // An empty slot list means no probes and no login.
    QTest::newRow("no slot listed") << "slots="
                                    << "" << 0;
    // Only 1 counts as a card, so slots 1 to 3 are probed and skipped and slot 4, the fourth
    // probe, is opened.
    QTest::newRow("0, 2 and negative answers are empty slots")
        << "slots=1,2,3,4;present.1=0;present.2=2;present.3=-1;present.4=1"
        << "4" << 4;
    // The search stops at the first card: one probe.
    QTest::newRow("first card wins") << "slots=5,6;present.5=1;present.6=1"
                                     << "5" << 1;
    // The fake reports 12 slots, but only the 10 that fit the buffer are probed; slot 31 is the
    // eleventh, so no card is found.
    QTest::newRow("a count above 10 reads 10 slots")
        << "slots=21,22,23,24,25,26,27,28,29,30,31,32;slotCount=12;present.31=1"
        << "" << 10;
}

void TstUCDC2::slotSearch()
{
    QFETCH(QString, script);
    QFETCH(QString, openedSlot);
    QFETCH(int, probes);
    TFakeCard card;
    UseValidCard(card);
    Apply(card, script);
    TCDCLogin login;
    // Cleared after construction, so only the calls CheckCardType makes are counted.
    card.ClearCalls();
    QCOMPARE(login.CheckCardType(), !openedSlot.isEmpty());
    const QStringList calls = card.Calls();
    QCOMPARE(calls.value(0), u"GetSlotID 10"_qs);
    QCOMPARE(calls.filter(u"IsTokenPresent"_qs).size(), probes);
    QCOMPARE(calls.filter(u"LoginToken"_qs),
             openedSlot.isEmpty() ? QStringList() : QStringList{"LoginToken " + openedSlot + " null"});
    if (openedSlot.isEmpty()) {
        // With true, the search raises the no-card message instead of returning false.
        QCOMPARE(ErrorOf([&] { login.CheckCardType(true); }), NoCardMessage);
    }
}

void TstUCDC2::cardIdentity_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("cardType");
    QTest::addColumn<QString>("cardId");

    // The default script gives type 1, with the id taken from citizenTail.
    QTest::newRow("citizen") << "" << true << 1 << "6789";
    QTest::newRow("organisation") << "subjectType=2.16.886.1.100.3.2.2.1.1" << true << 2 << "12345678";
    // Which identifier is read depends on the type: 2 and 4 read orgId, 24 reads entityOid.
    QTest::newRow("type 4 reads the organisation number")
        << "subjectType=2.16.886.1.100.3.2.3.1" << true << 4 << "12345678";
    QTest::newRow("type 24 reads the entity identifier")
        << "subjectType=2.16.886.1.100.3.2.3.4" << true << 24 << "E0042";
    // Blanks around both the subject type and the entity identifier are trimmed before matching.
    QTest::newRow("blanks around the identifier")
        << "subjectType=  2.16.886.1.100.3.2.11 ;entityOid= E0042 " << true << 22 << "E0042";
    QTest::newRow("unlisted subject type") << "subjectType=2.16.886.1.100.3.9" << false << 0 << "";
    // Matching is exact, so a prefix of a listed type is unusable, with type 0 and an empty id.
    QTest::newRow("a prefix of a listed type") << "subjectType=2.16.886.1.100.3.2.3" << false << 0 << "";
}

void TstUCDC2::cardIdentity()
{
    QFETCH(QString, script);
    QFETCH(bool, usable);
    QFETCH(int, cardType);
    QFETCH(QString, cardId);
    TFakeCard card;
    UseValidCard(card);
    Apply(card, script);
    TCDCLogin login;
    QCOMPARE(login.CheckCardType(), usable);
    QCOMPARE(login.CardType(), cardType);
    QCOMPARE(login.CardID(), cardId);
    // Read whatever the type.
    QCOMPARE(login.CardName(), u"丙丁"_qs);
    QCOMPARE(FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), login.LimitDate()), u"2099/12/31 23:59:59"_qs);
    // The card is closed again behind the read.
    QCOMPARE(card.Calls().mid(card.Calls().size() - 2), (QStringList{"FreeCert cert", "LogoutToken"}));
}

void TstUCDC2::cardName_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("name");

    // The serialNumber item is dropped.
    QTest::newRow("serial number left out") << u"C=TW, CN=丙丁, serialNumber=0000000011"_qs << u"丙丁"_qs;
    QTest::newRow("values joined in order") << u"C=TW, O=甲, CN=乙"_qs << u"甲乙"_qs;
    // Only the part of a value before its first blank is kept.
    QTest::newRow("only the part before a blank") << u"C=TW, CN=John Smith"_qs << u"John"_qs;
    // A quoted item keeps its comma, and doubled quotes inside it become single quotes.
    QTest::newRow("quoted item keeps its comma") << u"C=TW, \"O=甲,\"\"乙\"\"\", CN=丙"_qs << u"甲,\"乙\"丙"_qs;
    // Only exactly C=TW is dropped; C=tw contributes its value tw.
    QTest::newRow("C=TW is exact") << u"C=tw, CN=A"_qs << u"twA"_qs;
    QTest::newRow("items without = and a trailing comma") << u"C=TW, CN=A, XYZ,"_qs << u"A"_qs;
    // Code points from U+20000 up each become '?', while those below stay, as the next row shows.
    QTest::newRow("U+20000 and above become ?") << u"C=TW, CN=王\U00020000明\U0002A6D6"_qs << u"王?明?"_qs;
    QTest::newRow("U+10000 to U+1FFFF stay") << u"C=TW, CN=王\U0001D11E明"_qs << u"王\U0001D11E明"_qs;
    // The 15-character name loses its #<...> run, while the 8-character name in the next row keeps
    // its run.
    QTest::newRow("#<...> run replaced") << u"C=TW, CN=AAAA#<BBBB>CCCC"_qs << u"AAAA?CCCC"_qs;
    QTest::newRow("8 characters stay") << u"C=TW, CN=AB#<CD>E"_qs << u"AB#<CD>E"_qs;
    QTest::newRow("only the first run") << u"C=TW, CN=AAAA#<B>C#<D>E"_qs << u"AAAA?C#<D>E"_qs;
}

void TstUCDC2::cardName()
{
    QFETCH(QString, subject);
    QFETCH(QString, name);
    TFakeCard card;
    UseValidCard(card);
    card.Set(u"subject"_qs, subject);
    TCDCLogin login;
    QVERIFY(login.CheckCardType());
    QCOMPARE(login.CardName(), name);
}

void TstUCDC2::serialAndDates()
{
    TFakeCard card;
    UseValidCard(card);
    card.Set({{"notBefore", "2024-05-01 16:00:00"}, {"notAfter", "2024-05-01 15:59:59"}});
    TCDCLogin login;
    QVERIFY(login.CheckCardType());
    QCOMPARE(login.CardSerialNumber(), u"0a1bff"_qs);
    // UTC + 8 hours, whatever the workstation's zone.
    QCOMPARE(FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), login.CardDate()), u"2024/05/02 00:00:00"_qs);
    QCOMPARE(FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), login.LimitDate()), u"2024/05/01 23:59:59"_qs);

    // A length beyond the 256-byte buffer never reads past it.
    card.Set(u"serial.length"_qs, u"300"_qs);
    QVERIFY(login.CheckCardType());
    QCOMPARE(login.CardSerialNumber(), u"0a1bff"_qs + QString(506, u'0'));
}

void TstUCDC2::libraryFailures_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("opened");

    // GetSlotID fails before any card is opened, so no logout is expected; every later failure
    // comes after the card was opened.
    QTest::newRow("GetSlotID") << "GetSlotID=1" << false;
    QTest::newRow("opening the card") << "LoginToken.open=0xDA0000A0" << true;
    QTest::newRow("GetSignatureCert") << "GetSignatureCert=-1" << true;
    QTest::newRow("GetCertSerialNumber") << "GetCertSerialNumber=2" << true;
    QTest::newRow("GetSubjectTypeOID") << "GetSubjectTypeOID=2" << true;
    // GetEntityOID is only called for a subject type that reads the entity identifier, hence the
    // subjectType in this row.
    QTest::newRow("GetEntityOID") << "subjectType=2.16.886.1.100.3.2.49;GetEntityOID=2" << true;
    QTest::newRow("GetNotBefore") << "GetNotBefore=2" << true;
    QTest::newRow("GetNotAfter") << "GetNotAfter=2" << true;
    QTest::newRow("GetSubjectDN") << "GetSubjectDN=2" << true;
    QTest::newRow("FreeCert") << "FreeCert=2" << true;
    QTest::newRow("LogoutToken") << "LogoutToken=2" << true;
}

void TstUCDC2::libraryFailures()
{
    QFETCH(QString, script);
    QFETCH(bool, opened);
    TFakeCard card;
    UseValidCard(card);
    Apply(card, script);
    {
        TCDCLogin login;
        QCOMPARE(ErrorOf([&] { login.CheckCardType(); }), LibraryMessage);
    }
    // A failed read still lets go of the certificate and the card.
    const QStringList calls = card.Calls();
    // LogoutToken appears exactly when the card was opened, even though a call in between failed.
    QCOMPARE(calls.contains(u"LogoutToken"_qs), opened);
    QVERIFY2(calls.filter(u"GetSignatureCert"_qs).isEmpty() || calls.contains(u"FreeCert cert"_qs),
             "a certificate handed out was not freed");
}

void TstUCDC2::checkValid_data()
{
    QTest::addColumn<QString>("notBefore");
    QTest::addColumn<QString>("notAfter");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("message");

    const QString longAgo = u"2020-01-01 00:00:00"_qs;
    // Ending today at 15:59:59 UTC is 23:59:59 Taiwan time: still valid all day.
    QTest::newRow("limit later today") << longAgo << UtcDay(0, "15:59:59") << true << "";
    QTest::newRow("limit yesterday") << longAgo << UtcDay(-1, "15:59:59") << false
                                     << u"卡片使用期限逾期:"_qs + FormatDateTime(u"yyyy/mm/dd"_qs, Date() - 1);
    // A start two days ahead means the workstation clock is wrong, which gives the date-error
    // message instead of the expired one.
    QTest::newRow("clock before the start")
        << UtcDay(2, "00:00:00") << UtcDay(400, "00:00:00") << false << u"系統日期有誤:"_qs;
}

void TstUCDC2::checkValid()
{
    QFETCH(QString, notBefore);
    QFETCH(QString, notAfter);
    QFETCH(bool, valid);
    QFETCH(QString, message);
    TFakeCard card;
    UseValidCard(card);
    card.Set({{"notBefore", notBefore}, {"notAfter", notAfter}});
    TCDCLogin login;
    QVERIFY(login.CheckCardType());
    QCOMPARE(login.CheckValid(), valid);
    QCOMPARE(FShown, message.isEmpty() ? QStringList() : QStringList{message});

    // The PIN check stops at the dates, with their message even when asked for none.
    FShown.clear();
    card.ClearCalls();
    // Arguments are the PIN, whether to log out after success (see acceptedPin), and whether to
    // show PIN messages.
    QCOMPARE(login.VerifyUserPIN("246810", true, false), valid);
    QCOMPARE(FShown, message.isEmpty() ? QStringList() : QStringList{message});
    // The PIN is only sent to the card when the dates pass.
    QCOMPARE(card.Calls().contains(u"LoginToken 7 pin"_qs), valid);
}

void TstUCDC2::refusedPin_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("statusWord");
    QTest::addColumn<bool>("showMessage");
    QTest::addColumn<QStringList>("shown");

    // The message is chosen from the pair of login result and status word: 0x63C2 and 0x63C1 give
    // the two-tries and one-try messages, while 0x63C0 gives none.
    QTest::newRow("two tries left") << "0xDA0000A0"
                                    << "0x63C2" << true << QStringList{u"密碼錯誤，剩餘兩次機會"_qs};
    QTest::newRow("two tries left, quietly") << "0xDA0000A0"
                                             << "0x63C2" << false << QStringList();
    QTest::newRow("one try left") << "0xDA0000A0"
                                  << "0x63C1" << true << QStringList{u"密碼錯誤，剩餘一次機會"_qs};
    QTest::newRow("wrong, no count") << "0xDA0000A0"
                                     << "0x63C0" << true << QStringList();
    QTest::newRow("locked") << "0xDA0000A4"
                            << "0x6983" << true << QStringList{u"密碼錯誤，卡片已鎖卡"_qs};
    QTest::newRow("length") << "0xDA0000A2"
                            << "0x6700" << true << QStringList{u"PIN碼長度必須是6~8碼間，不可太長或太短"_qs};
    // Any other result shows the status word in decimal: 0x6983 is 27011.
    QTest::newRow("other failure shows the status word") << "0x12345"
                                                         << "0x6983" << true << QStringList{"27011"};
    // The status word is read as signed 32-bit, so 0xFFFFFFFE is shown as -2.
    QTest::newRow("status word in signed decimal") << "-7"
                                                   << "0xFFFFFFFE" << true << QStringList{"-2"};
    // With showMessage false nothing is shown, even for an unlisted result.
    QTest::newRow("other failure, quietly") << "0x12345"
                                            << "0x6983" << false << QStringList();
}

void TstUCDC2::refusedPin()
{
    QFETCH(QString, result);
    QFETCH(QString, statusWord);
    QFETCH(bool, showMessage);
    QFETCH(QStringList, shown);
    TFakeCard card;
    UseValidCard(card);
    // The result and status word are forced, so the refusal comes from the script, not from a PIN
    // mismatch.
    card.Set({{"pin", "246810"}, {"LoginToken", result}, {"LoginToken.sw", statusWord}});
    TCDCLogin login;
    card.ClearCalls();
    QVERIFY(!login.VerifyUserPIN("135790", true, showMessage));
    QCOMPARE(FShown, shown);
    // A failed try does not log out.
    QCOMPARE(card.Calls().last(), u"LoginToken 7 pin"_qs);
}

void TstUCDC2::acceptedPin()
{
    TFakeCard card;
    UseValidCard(card);
    card.Set(u"pin"_qs, u"246810"_qs);
    TCDCLogin login;
    card.ClearCalls();
    QVERIFY(login.VerifyUserPIN("246810"));
    // VerifyUserPIN first reads the card as CheckCardType does, opening it without a PIN and
    // closing it again, then logs in with the PIN and, by default, logs out after success.
    QCOMPARE(card.Calls(), (QStringList{"GetSlotID 10", "IsTokenPresent 7", "LoginToken 7 null", "GetSignatureCert",
                                        "GetCertSerialNumber", "GetSubjectTypeOID", "GetTailOfCitizenID",
                                        "GetNotBefore", "GetNotAfter", "GetSubjectDN", "FreeCert cert", "LogoutToken",
                                        "LoginToken 7 pin", "LogoutToken"}));
    QVERIFY(FShown.isEmpty());

    // Kept open for the caller.
    card.ClearCalls();
    // With false as the second argument the successful login is left open, so no logout follows.
    QVERIFY(login.VerifyUserPIN("246810", false, true));
    QCOMPARE(card.Calls().last(), u"LoginToken 7 pin"_qs);

    // The card pulled before the try: no PIN goes anywhere, nothing is shown.
    card.Set(u"present.7"_qs, u"0"_qs);
    card.ClearCalls();
    QVERIFY(!login.VerifyUserPIN("246810"));
    QVERIFY(card.Calls().filter(u"LoginToken"_qs).isEmpty());
    QVERIFY(FShown.isEmpty());
    QCOMPARE(login.CardName(), QString());
}

void TstUCDC2::realToken()
{
    QVERIFY2(FLibrary->Install(TKind::Real), qPrintable(FLibrary->ErrorText()));
    TTokenFixture token({.Subject = u"/C=TW/CN=測試人員/serialNumber=0000000011"_qs,
                         .SubjectType = u"2.16.886.1.100.3.1.1"_qs,
                         .CitizenTail = u"6789"_qs,
                         .NotBefore = u"20200101000000Z"_qs,
                         .NotAfter = u"20991231155959Z"_qs});
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));

    // Whatever the card code logs, with its log switched on, never holds a PIN.
    static QStringList logged;
    logged.clear();
    // Turns on the card code's debug category so that it has something to log.
    QLoggingCategory::setFilterRules(u"velmora.cardlogin.debug=true"_qs);
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
    // Puts back the previous handler and the default filter rules however the test ends.
    auto restore = qScopeGuard([&] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    });

    TCDCLogin login;
    // The throwing variant, so a failure on the real token reports why.
    QVERIFY(login.CheckCardType(true));
    QCOMPARE(login.CardType(), 1);
    QCOMPARE(login.CardID(), u"6789"_qs);
    QCOMPARE(login.CardName(), u"測試人員"_qs);
    QCOMPARE(login.CardSerialNumber(), u"0123456789abcdef"_qs);
    // 00:00:00 UTC plus 8 hours.
    QCOMPARE(FormatDateTime(u"yyyy/mm/dd hh:nn:ss"_qs, login.CardDate()), u"2020/01/01 08:00:00"_qs);
    QCOMPARE(FormatDateTime(u"yyyy/mm/dd hh:nn:ss"_qs, login.LimitDate()), u"2099/12/31 23:59:59"_qs);
    QVERIFY(login.CheckValid());

    // SoftHSM reports two tries left after a wrong PIN, which gives the two-tries message.
    QVERIFY(!login.VerifyUserPIN("97531864"));
    QCOMPARE(FShown, QStringList{u"密碼錯誤，剩餘兩次機會"_qs});
    QVERIFY(!login.VerifyUserPIN("975"));
    QCOMPARE(FShown.last(), u"PIN碼長度必須是6~8碼間，不可太長或太短"_qs);
    // Success adds nothing to FShown, so the count stays at the two failures.
    QVERIFY(login.VerifyUserPIN(TTokenFixture::Pin()));
    QCOMPARE(FShown.size(), 2);

    // Without any logged line the PIN check below would prove nothing.
    QVERIFY(!logged.isEmpty());
    for (const QString& line : std::as_const(logged)) {
        QVERIFY2(!line.contains(u"97531864"_qs) && !line.contains(QString::fromLatin1(TTokenFixture::Pin())),
                 "a PIN reached the log");
    }
}

void TstUCDC2::realTokenRemoved()
{
    QVERIFY2(FLibrary->Install(TKind::Real), qPrintable(FLibrary->ErrorText()));
    TTokenFixture token;
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
    token.RemoveCard();
    TCDCLogin login;
    // With the card removed, the plain check returns false and the name stays empty.
    QVERIFY(!login.CheckCardType());
    QCOMPARE(login.CardName(), QString());
    QCOMPARE(ErrorOf([&] { login.CheckCardType(true); }), NoCardMessage);
    // No slot has a card, so VerifyUserPIN fails without showing anything.
    QVERIFY(!login.VerifyUserPIN(TTokenFixture::Pin()));
    QVERIFY(FShown.isEmpty());
}

// A subject past the 256-byte buffer (a long organisation name): the card
// still opens, and the name is built from the part that fits.
void TstUCDC2::realTokenLongSubject()
{
    QVERIFY2(FLibrary->Install(TKind::Real), qPrintable(FLibrary->ErrorText()));
    // The organisation is 60 characters and the unit 30; only the first 20 unit characters fit in
    // the buffer, and the CN beyond them is lost.
    TTokenFixture token({.Subject = u"/C=TW/O=%1/OU=%2/CN=測試人員"_qs.arg(QString(60, u'消'), QString(30, u'防')),
                         .SubjectType = u"2.16.886.1.100.3.1.1"_qs,
                         .CitizenTail = u"6789"_qs});
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
    TCDCLogin login;
    QVERIFY(login.CheckCardType(true));
    QCOMPARE(login.CardID(), u"6789"_qs);
    QCOMPARE(login.CardName(), QString(60, u'消') + QString(20, u'防'));
    QVERIFY(login.VerifyUserPIN(TTokenFixture::Pin()));
    QVERIFY(FShown.isEmpty());
}

// The real box: the text, one OK button, the application's title.
void TstUCDC2::plainMessageBox()
{
    // Ends the capture, so ShowMessage opens a real QMessageBox.
    FMessages.reset();
    QString title, text;
    QMessageBox::StandardButtons buttons;
    QTimer closer;
    // ShowMessage blocks in the box's modal loop; this timer fires inside that loop, reads the
    // active modal box and clicks OK to end it. Ticks that find no box do nothing.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start(10);
    ShowMessage(u"系統日期有誤:"_qs);
    QCOMPARE(title, u"Velmora登入"_qs);
    QCOMPARE(text, u"系統日期有誤:"_qs);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// A full QApplication, which the real message box needs.
QTEST_MAIN(TstUCDC2)
#include "tst_uCDC2.moc"
