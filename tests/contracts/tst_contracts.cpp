/*
 * Exercises the RPC contracts for login, notes, version and update against a fixture server
 * started once in initTestCase, plus a canned HTTP server for answers the fixture cannot give. The
 * record tests write StdUserInfo through the binary serializer in its two field orders, read it
 * back, and plant bad values to check the error text. Service tests make proxies from a message
 * and a channel; several proxies may share one message and so one client ID, the ID the fixture
 * lists among its sessions. Several tests end by checking that their message holds no call state.
 */
#include "contracts/RegisterContracts.h"
#include "contracts/ServerAddress.h"
#include "contracts/StdLoginLibrary_Intf.h"
#include "contracts/UpdateLibrary_Intf.h"
#include "contracts/VersionSupport_Intf.h"
#include "platform/rpc/ROBinSerializer.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"
#include "tests/testsupport/CannedHttpServer.h"
#include "tests/testsupport/ServerFixture.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>

namespace {

// The field order the serializer writes by default: alphabetical.
const QStringList SortedFields{"CAM",     "CBM",        "CDM",      "CEM",    "DepID",   "DepName",
                               "IsAdmin", "IsDepAdmin", "Jobs",     "Safe",   "SafeFC",  "SafeGV",
                               "SafeIB",  "SafeMap",    "SysAdmin", "UserID", "UserName"};
// The order written when the serializer is made with its second argument true: the order the
// record declares.
const QStringList DeclaredFields{"UserID",  "UserName",   "DepID",   "DepName", "Jobs",  "SysAdmin",
                                 "IsAdmin", "IsDepAdmin", "Safe",    "CAM",     "CBM",   "CDM",
                                 "CEM",     "SafeIB",     "SafeMap", "SafeGV",  "SafeFC"};

// Every field is set away from its default. The nine counters get 1 to 9 in list order, so Safe is
// 1, CAM 2 and SafeFC 9, and a field read into the wrong place shows up as a mismatch.
StdUserInfo FullRecord()
{
    StdUserInfo i;
    i.UserID = QStringLiteral("U1");
    i.UserName = QStringLiteral("王小明");
    i.DepID = QStringLiteral("D7");
    i.DepName = QStringLiteral("第三大隊");
    i.Jobs = QStringLiteral("隊員");
    i.SysAdmin = true;
    i.IsAdmin = true;
    i.IsDepAdmin = true;
    qint32 n = 1;
    for (qint32* r : {&i.Safe, &i.CAM, &i.CBM, &i.CDM, &i.CEM, &i.SafeIB, &i.SafeMap, &i.SafeGV, &i.SafeFC})
        *r = n++;
    return i;
}

// The written fields are an array of [name, value] pairs; this takes element 0 of each pair.
QStringList FieldNames(const TROJson& fields)
{
    QStringList names;
    for (const TROJson& pair : fields)
        names << QString::fromStdString(pair[0].get<std::string>());
    return names;
}

// Compares the two records by their serialized dumps, so every field is checked without code for
// each field.
void CompareRecords(const StdUserInfo& a, const StdUserInfo& b)
{
    TROJson x, y;
    TROBinSerializer(x).WriteComplex(QStringLiteral("r"), &a);
    TROBinSerializer(y).WriteComplex(QStringLiteral("r"), &b);
    QCOMPARE(QString::fromStdString(x.dump()), QString::fromStdString(y.dump()));
}

// An answer as a server would encode it, with the record's fields as given.
QByteArray LoginAnswer(const QString& method, const TROJson& infoFields)
{
    TROWireMessage m;
    m.Kind = TROMessageKind::Response;
    m.Library = QStringLiteral("StdLoginLibrary");
    m.Service = QStringLiteral("StdLoginService");
    m.Method = method;
    m.Params = TROJson::array(
        {TROJson::array({"Result", true}), TROJson::array({"Info", TROJson::array({"StdUserInfo", infoFields})})});
    return EncodeWireMessage(m);
}

// A complex type that is not StdUserInfo, with empty read and write, used to check that Assign
// ignores it.
class TOtherRecord : public TROComplexType
{
public:
    QString ClassName() const override { return QStringLiteral("TOtherRecord"); }
    void ReadComplex(TROSerializer&) override {}
    void WriteComplex(TROSerializer&) const override {}
};

} // namespace

class TestContracts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void recordFieldOrder();
    void recordAssign();
    void malformedRecordNamesField_data();
    void malformedRecordNamesField();
    void serverAddress();
    void loginServices();
    void outVariablesEmptiedBeforeTheCall();
    void proxiesShareTheMessage();
    void versionSupport();
    void updateService();
    void proxyByAddress();

private:
    // Started once for the whole run, with the two users and the notes that the tests expect.
    TServerFixture FServer;
    TROBinMessage FMessage;
    // Point at the login and update endpoints of FServer, set in initTestCase.
    TROWinInetHTTPChannel FLoginChannel;
    TROWinInetHTTPChannel FUpdateChannel;
};

void TestContracts::initTestCase()
{
    RegisterContracts();
    QVERIFY2(FServer.Start(), qPrintable(FServer.LastError()));
    QVERIFY2(FServer.AddUser({.Card = "A123456789",
                              .Name = "王小明",
                              .Rights = "Safe=1,CAM=2,SafeFC=9",
                              .UserID = "U1",
                              .DepID = "D7",
                              .DepName = "第三大隊",
                              .Jobs = "隊員",
                              .IsAdmin = true}),
             qPrintable(FServer.LastError()));
    // A user stored with no name, for the rule in loginServices that such a user takes the card
    // holder's name.
    QVERIFY(FServer.AddUser(QStringLiteral("B000000001"), QString()));
    QVERIFY(FServer.SetNotes(QStringLiteral("今日公告：演練\n第二行")));
    // The value versionSupport expects from SupportVersion.
    QVERIFY(FServer.SetServiceVersion(2.5));
    FLoginChannel.SetTargetURL(LoginEndpoint(FServer.BaseUrl()));
    FUpdateChannel.SetTargetURL(UpdateEndpoint(FServer.BaseUrl()));
}

void TestContracts::cleanupTestCase()
{
    UnregisterContracts();
}

void TestContracts::init()
{
    QVERIFY(!FMessage.HasCallState());
}

void TestContracts::recordFieldOrder()
{
    const StdUserInfo info = FullRecord();
    TROJson sorted, strict;
    // A temporary serializer writes into sorted; with true as the second argument the output comes
    // in declared order.
    info.WriteComplex(*std::make_unique<TROBinSerializer>(sorted));
    info.WriteComplex(*std::make_unique<TROBinSerializer>(strict, true));
    QCOMPARE(FieldNames(sorted), SortedFields);
    QCOMPARE(FieldNames(strict), DeclaredFields);

    // Read back in each order; the reader finds every field under its name.
    for (const TROJson* fields : {&sorted, &strict}) {
        StdUserInfo back;
        // Each reader is made with the same order flag as its writer.
        TROBinSerializer in(std::as_const(*fields), fields == &strict);
        back.ReadComplex(in);
        CompareRecords(back, info);
    }
}

void TestContracts::recordAssign()
{
    StdUserInfo target;
    target.Assign(FullRecord());
    CompareRecords(target, FullRecord());

    StdUserInfo untouched = FullRecord();
    // Assigning a different record type must leave every field as it was.
    untouched.Assign(TOtherRecord());
    CompareRecords(untouched, FullRecord());
}

void TestContracts::malformedRecordNamesField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("value"); // CBOR of the bad value; empty: leave the field out
    QTest::addColumn<QString>("expected");
    // Encodes a JSON value as CBOR so that a row can carry it as bytes.
    auto cbor = [](TROJson v) {
        std::string s;
        TROJson::to_cbor(v, s);
        return QByteArray(s.data(), qsizetype(s.size()));
    };
    QTest::newRow("text as number")
        << "UserID" << cbor(5)
        << R"(Exception "EROMessageError" with message "Value "UserID" is not a byte string" happens during reading field "UserID".)";
    QTest::newRow("right out of range")
        << "CAM" << cbor(std::int64_t(1) << 40)
        << R"(Exception "EROMessageError" with message "Value "CAM" is not a signed 32-bit integer" happens during reading field "CAM".)";
    QTest::newRow("missing flag")
        << "IsAdmin" << QByteArray()
        << R"(Exception "EROMessageError" with message "Value "IsAdmin" is missing" happens during reading field "IsAdmin".)";
}

void TestContracts::malformedRecordNamesField()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    TROJson fields;
    FullRecord().WriteComplex(*std::make_unique<TROBinSerializer>(fields));
    // Finds the pair named by the row, then either removes it or swaps in the bad value; the break
    // stops the loop at once, since erase leaves the iterator invalid.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if ((*it)[0] == field.toStdString()) {
            if (value.isEmpty())
                fields.erase(it);
            else
                (*it)[1] = TROJson::from_cbor(value.toStdString());
            break;
        }
    TCannedHttpServer canned;
    canned.SetAnswer(200, LoginAnswer(QStringLiteral("IsLogIn"), fields));
    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(canned.Url());
    TROBinMessage message;
    const auto login = CoStdLoginService::Create(message, channel);
    auto info = std::make_unique<StdUserInfo>();
    try {
        // The canned server answers IsLogIn with the tampered record, so reading it must raise
        // EROException with the field named.
        login->IsLogIn(info);
        QFAIL("a malformed record was read");
    } catch (const EROException& e) {
        QCOMPARE(e.ClassName(), QStringLiteral("EROException"));
        QCOMPARE(e.Message(), expected);
    }
    // The out variable is emptied even though the read failed.
    QVERIFY(!info);
    QVERIFY(!message.HasCallState());
}

void TestContracts::serverAddress()
{
    // Saves the variable and puts it back afterwards, so the rest of the run keeps its setting.
    const QByteArray saved = qgetenv("VELMORA_SERVER_URL");
    qputenv("VELMORA_SERVER_URL", "http://login.example:8080/");
    // The trailing slash is dropped from the base address.
    QCOMPARE(ServerBaseAddress(), QStringLiteral("http://login.example:8080"));
    QCOMPARE(LoginEndpoint(), QStringLiteral("http://login.example:8080/TAVOLoginSvrISAPI.dll/bin"));
    QCOMPARE(UpdateEndpoint(), QStringLiteral("http://login.example:8080/UpdateISAPI.dll/bin"));
    qunsetenv("VELMORA_SERVER_URL");
    QCOMPARE(ServerBaseAddress(), QStringLiteral("http://127.0.0.1:8211")); // the build's default
    if (!saved.isNull())
        qputenv("VELMORA_SERVER_URL", saved);
}

void TestContracts::loginServices()
{
    TROBinMessage message;
    const auto login = CoStdLoginService::Create(message, FLoginChannel);
    const auto pub = CoStdLoginPubService::Create(message, FLoginChannel);
    std::unique_ptr<StdUserInfo> info;

    QCOMPARE(pub->GetNotes(), QStringLiteral("今日公告：演練\n第二行"));

    // Refused: the card's name differs from the stored one, or the card is unknown.
    QVERIFY(!login->LoginByCDC(QStringLiteral("A123456789"), QStringLiteral("王大明"), info));
    // A refused login still returns a record, one equal to a default StdUserInfo.
    QVERIFY(info); // an empty record still comes back
    CompareRecords(*info, StdUserInfo());
    QVERIFY(!login->LoginByCDC(QStringLiteral("Z999"), QStringLiteral("王小明"), info));
    // After only refused logins there is no session, so IsLogIn raises ENotLogin.
    QVERIFY_THROWS_EXCEPTION(ENotLogin, login->IsLogIn(info));

    QVERIFY(login->LoginByCDC(QStringLiteral("A123456789"), QStringLiteral("王小明"), info));
    QVERIFY(info);
    QCOMPARE(info->UserID, QStringLiteral("U1"));
    QCOMPARE(info->UserName, QStringLiteral("王小明"));
    QCOMPARE(info->DepName, QStringLiteral("第三大隊"));
    QCOMPARE(info->Jobs, QStringLiteral("隊員"));
    QVERIFY(info->IsAdmin && !info->SysAdmin && !info->IsDepAdmin);
    QCOMPARE(info->Safe, 1);
    QCOMPARE(info->CAM, 2);
    QCOMPARE(info->SafeFC, 9);
    QCOMPARE(info->CDM, 0);

    std::unique_ptr<StdUserInfo> again;
    QVERIFY(login->IsLogIn(again));
    CompareRecords(*again, *info);
    // The session the server keeps is listed under this message's ClientID.
    QVERIFY(FServer.Admin(QStringLiteral("sessions"), {}).contains(GUIDToString(message.ClientID())));

    login->LogOut();
    try {
        login->IsLogIn(again);
        QFAIL("still logged in");
    } catch (const ENotLogin& e) {
        QCOMPARE(e.ClassName(), QStringLiteral("ENotLogin"));
    }

    // A user stored without a name takes the card holder's.
    QVERIFY(login->LoginByCDC(QStringLiteral("B000000001"), QStringLiteral("陳美玲"), info));
    QCOMPARE(info->UserName, QStringLiteral("陳美玲"));
    QCOMPARE(info->UserID, QStringLiteral("B000000001"));
    login->LogOut();
    QVERIFY(!message.HasCallState());
}

void TestContracts::outVariablesEmptiedBeforeTheCall()
{
    // The call fails (refused connection), yet the caller's record is gone.
    TROWinInetHTTPChannel nowhere;
    // Port 1 refuses the connection, so each call fails in transport.
    nowhere.SetTargetURL(QStringLiteral("http://127.0.0.1:1/bin"));
    TROBinMessage message;
    const auto login = CoStdLoginService::Create(message, nowhere);
    auto info = std::make_unique<StdUserInfo>(FullRecord());
    QVERIFY_THROWS_EXCEPTION(EROTransportError, login->LoginByCDC("A", "B", info));
    QVERIFY(!info);
    info = std::make_unique<StdUserInfo>();
    QVERIFY_THROWS_EXCEPTION(EROTransportError, login->IsLogIn(info));
    QVERIFY(!info);
    QVERIFY(!message.HasCallState());
}

void TestContracts::proxiesShareTheMessage()
{
    TCannedHttpServer canned;
    canned.SetAnswer(200, LoginAnswer(QStringLiteral("IsLogIn"), TROJson::array()));
    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(canned.Url());
    TROBinMessage message;
    const TGUID session = *StringToGUID(QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));
    message.SetClientID(session);
    const auto login = CoStdLoginService::Create(message, channel);
    const auto pub = CoStdLoginPubService::Create(message, channel);
    std::unique_ptr<StdUserInfo> info;
    // Both calls fail on the canned answer, yet both requests were sent.
    QVERIFY_THROWS_EXCEPTION(EROException, login->IsLogIn(info)); // empty record: fields missing
    QVERIFY_THROWS_EXCEPTION(EROException, pub->GetNotes());      // answer names another method
    const auto requests = canned.Requests();
    QCOMPARE(requests.size(), 2);
    for (const auto& r : requests)
        QCOMPARE(DecodeWireMessage(r.Body).ClientID, session);
    QCOMPARE(DecodeWireMessage(requests[1].Body).Service, QStringLiteral("StdLoginPubService"));
}

void TestContracts::versionSupport()
{
    TROBinMessage message;
    const auto version = CoVersionSupportService::Create(message, FLoginChannel);
    QCOMPARE(version->SupportVersion(), 2.5);
    const TDateTime before = Now();
    const TDateTime server = version->SysDate();
    // TDateTime counts days, so 1.0/24/60 is one minute; the server's date must fall within a
    // minute of the local clock.
    QVERIFY2(server >= before - 1.0 / 24 / 60 && server <= Now() + 1.0 / 24 / 60, qPrintable(QString::number(server)));
    QVERIFY(server != std::floor(server)); // carries the time of day, not just the date
}

void TestContracts::updateService()
{
    // 250000 bytes filled from a fixed seed as 62500 32-bit words, so the content is the same on
    // every run.
    QByteArray content(250000, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
    QVERIFY(!FServer.AddUpdateFile(QStringLiteral("TAVOSafeCln.exe"), content).isEmpty());
    QVERIFY(
        !FServer.CopyToUpdateDir(BinPath(QStringLiteral("velmora-server")), QStringLiteral("UpdateCln.exe")).isEmpty());

    TROBinMessage message;
    const auto update = CoUpdateService::Create(message, FUpdateChannel);
    const QString stamped = QStringLiteral(VELMORA_PROJECT_VERSION);
    // An empty or older client version asks for an update; the stamped version, a newer one or an
    // unknown file does not.
    QVERIFY(update->UpdateCheck(QStringLiteral("UpdateCln.exe"), QString()));
    QVERIFY(update->UpdateCheck(QStringLiteral("UpdateCln.exe"), QStringLiteral("0.9.0.0")));
    QVERIFY(!update->UpdateCheck(QStringLiteral("UpdateCln.exe"), stamped));
    QVERIFY(!update->UpdateCheck(QStringLiteral("UpdateCln.exe"), QStringLiteral("99.0.0.0")));
    QVERIFY(!update->UpdateCheck(QStringLiteral("Missing.exe"), QString()));

    QCOMPARE(update->UpdateSize(QStringLiteral("TAVOSafeCln.exe")), 250000);
    QCOMPARE(update->UpdateClient(QStringLiteral("TAVOSafeCln.exe")), content);

    // Pieces of 102400 bytes: the start position is overwritten by each answer, 0 after the last.
    QByteArray assembled;
    qint32 startPos = 0;
    QList<qint32> positions;
    // startPos is in and out: for 250000 bytes the answers set it to 102400, then 204800, then 0
    // after the last 45200 bytes. The cap of 10 stops the loop if 0 never comes.
    do {
        assembled += update->UpdateChunk(QStringLiteral("TAVOSafeCln.exe"), startPos, 102400);
        positions << startPos;
    } while (startPos != 0 && positions.size() < 10);
    QCOMPARE(positions, (QList<qint32>{102400, 204800, 0}));
    QCOMPARE(assembled, content);

    // A file that ends exactly on a piece boundary still ends with 0.
    QVERIFY(!FServer.AddUpdateFile(QStringLiteral("even.bin"), content.left(102400)).isEmpty());
    startPos = 0;
    // One full piece of 102400 bytes, and startPos goes to 0 rather than 102400.
    QCOMPARE(update->UpdateChunk(QStringLiteral("even.bin"), startPos, 102400).size(), 102400);
    QCOMPARE(startPos, 0);
    QVERIFY(!message.HasCallState());
}

void TestContracts::proxyByAddress()
{
    const auto pub = CoStdLoginPubService::Create(LoginEndpoint(FServer.BaseUrl()));
    QCOMPARE(pub->GetNotes(), QStringLiteral("今日公告：演練\n第二行"));
    // An address with an ftp scheme is refused at creation.
    QVERIFY_THROWS_EXCEPTION(EROException, CoStdLoginService::Create(QStringLiteral("ftp://host/x")));

    // The registry makes the same proxies by interface identifier.
    TROBinMessage message;
    // Made by interface identifier rather than by the Co class, from the same message and channel.
    const auto proxy = CreateProxy(IID_IStdLoginPubService, message, FLoginChannel);
    QVERIFY(proxy);
    QCOMPARE(proxy->GetInterfaceName(), QStringLiteral("StdLoginPubService"));
    QVERIFY(std::dynamic_pointer_cast<IStdLoginPubService>(proxy));
}

QTEST_GUILESS_MAIN(TestContracts)
#include "tst_contracts.moc"
