/*
 * Integration tests of the reference server, each driving a velmora-server started through
 * TServerFixture. Most tests share FServer, started once in initTestCase with one user (Card,
 * Name, Safe=3) and a 5000-byte client.exe in the update folder; tests that need other start
 * options or files start a fixture of their own. Calls go through the generated proxies over two
 * HTTP channels, which init points at the login and update endpoints before every test, as
 * hand-built wire messages through Call or Dispatch, or as raw HTTP over QTcpSocket when headers
 * and connection handling matter. Admin commands and direct SQLite access to the store file check
 * how the server reacts to changes made outside it. Several tests remove the users they add and
 * clear the notes they set, since later tests expect GetNotes to return an empty string.
 */
#include "contracts/RegisterContracts.h"
#include "contracts/ServerAddress.h"
#include "contracts/StdLoginLibrary_Intf.h"
#include "contracts/UpdateLibrary_Intf.h"
#include "platform/rpc/ROBinSerializer.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"
#include "platform/rtl/AnsiText.h"
#include "tests/testsupport/ServerFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// The user initTestCase adds; badRequests checks that this card never shows up in the server log.
const QString Card = QStringLiteral("A123456789");
const QString Name = QStringLiteral("王小明");

// Wraps text as a binary value holding its ANSI bytes, the form LoginByCDC's string parameters
// take on the wire; the "wrong type" row in badRequests sends a plain string instead and is
// refused.
TROJson Ansi(const QString& text)
{
    const QByteArray bytes = ToAnsi(text);
    return TROJson::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Builds a request by hand, so tests can send calls the proxies would never produce; params
// defaults to an empty array, meaning a call with no parameters.
TROWireMessage Request(const QString& library, const QString& service, const QString& method,
                       TROJson params = TROJson::array())
{
    TROWireMessage m;
    // Every hand-built request carries this same id, which badRequests then looks for in the
    // server log.
    m.ClientID = *StringToGUID(QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662DA}"));
    m.Library = library;
    m.Service = service;
    m.Method = method;
    m.Params = std::move(params);
    return m;
}

TROWireMessage Login(const QString& card, const QString& name)
{
    // Parameters travel as an array of [name, value] pairs.
    return Request("StdLoginLibrary", "StdLoginService", "LoginByCDC",
                   TROJson::array({TROJson::array({"UserID", Ansi(card)}), TROJson::array({"UserName", Ansi(name)})}));
}

// One HTTP exchange on a fresh connection; the answer's head and body.
std::pair<QByteArray, QByteArray> HttpExchange(int port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    // When the connection fails, both parts come back empty.
    if (!socket.waitForConnected(10000))
        return {};
    socket.write(request);
    QByteArray answer;
    // Reads until the server closes the connection or 10 seconds pass without data, so the request
    // should ask for Connection: close or the call waits out the timeout.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    // Picks up any bytes that arrived together with the close.
    answer += socket.readAll();
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return {answer.left(end), answer.mid(end + 4)};
}

QByteArray Post(const QString& path, const QByteArray& body, const QByteArray& extraHeaders = {})
{
    // Ends with Connection: close, which HttpExchange relies on; each of extraHeaders must end in
    // CRLF, since they are spliced in before Content-Type.
    return "POST " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders +
           "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
           body;
}

// One call on a kept-alive connection: the request, then the answer's head
// and as many body bytes as it announces. False when no whole answer comes.
bool KeptAliveCall(QTcpSocket& socket, const QByteArray& body)
{
    // Sends to the login endpoint without a Connection header, so under HTTP/1.1 the connection
    // stays open for the next call.
    socket.write("POST /TAVOLoginSvrISAPI.dll/bin HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                 "Content-Type: application/octet-stream\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    qsizetype end = -1;
    qsizetype length = -1;
    // Keeps reading while the head is incomplete or the body is shorter than Content-Length
    // announces.
    while (end < 0 || answer.size() < end + 4 + length) {
        if (!socket.waitForReadyRead(10000))
            return false;
        answer += socket.readAll();
        end = answer.indexOf("\r\n\r\n");
        // Lowercased so the header name matches in any case; 15 is the length of
        // "content-length:".
        const qsizetype at = answer.toLower().indexOf("content-length:");
        if (end >= 0 && at >= 0)
            length = answer.mid(at + 15, answer.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        // Without Content-Length a kept-alive answer has no known end, so the call counts as
        // failed.
        if (end >= 0 && at < 0)
            return false;
    }
    // Only the status line is checked, not the body.
    return answer.startsWith("HTTP/1.1 200");
}

} // namespace

// QTest runs each private slot as one test function, in declaration order, and takes the rows for
// a slot from its _data slot; the members keep their state from one test to the next.
class TestServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void badRequests_data();
    void badRequests();
    void recordSortedOnTheWire();
    void updateBadInput_data();
    void updateBadInput();
    void sessionsSurviveRestart();
    void removedUserEndsSession();
    void sessionsKeptApart();
    void unversionedUpdateFile();
    void gzipWhenAccepted();
    void oversizedRequest();
    void plainFileDownload();
    void lastSeenWrittenOncePerMinute_data();
    void lastSeenWrittenOncePerMinute();
    void keptAliveClientsLeaveRoom();
    void adminCommands_data();
    void adminCommands();
    void adminCommandsRefuseDamage();
    void portInUse();
    void loginRacingRemoval();
    void idleSessionsEnd();

private:
    // Sends an encoded message over FLogin when endpointPath is "login" and over FUpdate
    // otherwise, and decodes whatever comes back, exception messages included.
    TROWireMessage Call(const QString& endpointPath, const TROWireMessage& request);
    // Started once in initTestCase and shared by every test.
    TServerFixture FServer;
    // Both channels are pointed at their endpoints again in init.
    TROWinInetHTTPChannel FLogin;
    TROWinInetHTTPChannel FUpdate;
    // The bytes of client.exe, compared with the body of the plain download.
    QByteArray FFile;
};

void TestServer::initTestCase()
{
    // Done first, before the server is contacted or any message is built.
    RegisterContracts();
    QVERIFY2(FServer.Start(), qPrintable(FServer.LastError()));
    // Safe=3 is what several tests read back from IsLogIn to show they got this user's record.
    QVERIFY(FServer.AddUser(Card, Name, QStringLiteral("Safe=3")));
    FFile = QByteArray(5000, 'f');
    // 5000 bytes: updateBadInput expects UpdateSize to report 5000 and a StartPos of 5001 to lie
    // beyond the end.
    QVERIFY(!FServer.AddUpdateFile(QStringLiteral("client.exe"), FFile).isEmpty());
}

void TestServer::init()
{
    // Run before every test; sessionsSurviveRestart calls it again after a restart, so that the
    // channels point at the restarted server.
    FLogin.SetTargetURL(LoginEndpoint(FServer.BaseUrl()));
    FUpdate.SetTargetURL(UpdateEndpoint(FServer.BaseUrl()));
}

TROWireMessage TestServer::Call(const QString& endpoint, const TROWireMessage& request)
{
    // Any name other than "login" picks the update channel.
    TROWinInetHTTPChannel& channel = endpoint == u"login" ? FLogin : FUpdate;
    return DecodeWireMessage(channel.Dispatch(EncodeWireMessage(request), true, DefaultMaxMessageSize));
}

void TestServer::badRequests_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("answer");
    // logsClientId is false for the rows whose bytes cannot be decoded, since no client id can be
    // read from them.
    QTest::addColumn<bool>("logsClientId");
    const auto encode = [](const TROWireMessage& m) { return EncodeWireMessage(m); };
    const QByteArray good = encode(Login(Card, Name));
    QTest::newRow("garbage") << QByteArray("\xff\x00garbage", 9) << "Malformed message" << false;
    // The first half of a valid login message.
    QTest::newRow("truncated") << good.left(good.size() / 2) << "Malformed message" << false;
    QTest::newRow("unknown library") << encode(Request("NoLibrary", "StdLoginService", "LogOut"))
                                     << "Unknown library \"NoLibrary\"" << true;
    QTest::newRow("unknown service") << encode(Request("StdLoginLibrary", "NoService", "LogOut"))
                                     << "Unknown service \"NoService\"" << true;
    QTest::newRow("unknown method") << encode(Request("StdLoginLibrary", "StdLoginService", "Drop"))
                                    << "Unknown method \"Drop\"" << true;
    // The login endpoint serves the login library only, so an update call there is reported as an
    // unknown library.
    QTest::newRow("update service at the login endpoint")
        << encode(Request("UpdateLibrary", "UpdateService", "UpdateSize")) << "Unknown library" << true;
    // Only UserID is given.
    QTest::newRow("missing parameter") << encode(Request("StdLoginLibrary", "StdLoginService", "LoginByCDC",
                                                         TROJson::array({TROJson::array({"UserID", Ansi(Card)})})))
                                       << "Value \"UserName\" is missing" << true;
    // UserID goes as a plain string instead of the binary value Ansi builds.
    QTest::newRow("wrong type") << encode(Request("StdLoginLibrary", "StdLoginService", "LoginByCDC",
                                                  TROJson::array({TROJson::array({"UserID", Card.toStdString()}),
                                                                  TROJson::array({"UserName", Ansi(Name)})})))
                                << "Value \"UserID\" is not a byte string" << true;
    // A well-formed message that is marked as a response.
    TROWireMessage response = Request("StdLoginLibrary", "StdLoginPubService", "GetNotes");
    response.Kind = TROMessageKind::Response;
    QTest::newRow("not a request") << encode(response) << "not a request" << true;
}

void TestServer::badRequests()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, answer);
    QFETCH(bool, logsClientId);
    // Sent raw over the login channel; every row must come back as an exception message, not as a
    // transport failure.
    const TROWireMessage reply = DecodeWireMessage(FLogin.Dispatch(body, true, DefaultMaxMessageSize));
    QVERIFY(reply.Kind == TROMessageKind::Exception);
    QVERIFY2(reply.ExceptionMessage.contains(answer), qPrintable(reply.ExceptionMessage));

    // The server keeps serving, and the failure is in its log with the caller's id, without the card.
    TROBinMessage message;
    // A plain GetNotes afterwards shows the server still answers; the shared fixture holds no
    // notes, hence the empty string.
    QCOMPARE(CoStdLoginPubService::Create(message, FLogin)->GetNotes(), QString());
    const QString log = FServer.ServerLog();
    QVERIFY2(log.contains(answer), qPrintable(log));
    if (logsClientId)
        QVERIFY(log.contains(QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662DA}")));
    // The card is inside the bodies of the "missing parameter" and "wrong type" rows, so this
    // checks that the log does not echo parameter values.
    QVERIFY(!log.contains(Card));
}

void TestServer::recordSortedOnTheWire()
{
    // Decoded without the proxy so the raw layout can be inspected: Params[0] is the Result pair,
    // and Params[1][1] is the record as [type name, list of [field name, value]].
    const TROWireMessage reply = Call(QStringLiteral("login"), Login(Card, Name));
    QVERIFY(reply.Kind == TROMessageKind::Response);
    QCOMPARE(QString::fromStdString(reply.Params[0][0].get<std::string>()), QStringLiteral("Result"));
    const TROJson& info = reply.Params[1][1];
    QCOMPARE(info[0].get<std::string>(), std::string("StdUserInfo"));
    QStringList names;
    for (const TROJson& field : info[1])
        names << QString::fromStdString(field[0].get<std::string>());
    // The fields must go out in case-sensitive name order, from CAM to UserName, 17 in all.
    QCOMPARE(names.first(), QStringLiteral("CAM"));
    QCOMPARE(names.last(), QStringLiteral("UserName"));
    QStringList sorted = names;
    sorted.sort(Qt::CaseSensitive);
    QCOMPARE(names, sorted);
    QCOMPARE(names.size(), 17);
}

void TestServer::updateBadInput_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qint32>("startPos");
    QTest::addColumn<qint32>("count");
    QTest::addColumn<QString>("error");
    // Names with separators or "..", and names that are not plain files in the update folder, must
    // be refused as names before any range check.
    QTest::newRow("parent folder") << "../store.db" << 0 << 10 << "is not a bare file name";
    QTest::newRow("dot dot") << ".." << 0 << 10 << "is not a bare file name";
    QTest::newRow("backslash") << "..\\store.db" << 0 << 10 << "is not a bare file name";
    QTest::newRow("absolute") << "/etc/passwd" << 0 << 10 << "is not a bare file name";
    QTest::newRow("not in the folder") << "missing.exe" << 0 << 10 << "is not offered";
    // outside.lnk and sub are created by updateBadInput itself.
    QTest::newRow("link leading out") << "outside.lnk" << 0 << 10 << "is not offered";
    QTest::newRow("a folder") << "sub" << 0 << 10 << "is not offered";
    // Range checks against the 5000 bytes of client.exe, so a StartPos of 5001 is past the end.
    QTest::newRow("negative start") << "client.exe" << -1 << 10 << "StartPos -1 is negative";
    QTest::newRow("zero count") << "client.exe" << 0 << 0 << "Count 0 is not positive";
    QTest::newRow("negative count") << "client.exe" << 0 << -5 << "Count -5 is not positive";
    QTest::newRow("beyond the end") << "client.exe" << 5001 << 10 << "lies beyond the end";
}

void TestServer::updateBadInput()
{
    QFETCH(QString, fileName);
    QFETCH(qint32, startPos);
    QFETCH(qint32, count);
    QFETCH(QString, error);
    // Made on every row; later QFile::link and mkpath calls leave the link and the folder in
    // place.
    QFile::link(FServer.StorePath(), QDir(FServer.UpdateDir()).filePath(QStringLiteral("outside.lnk")));
    QDir(FServer.UpdateDir()).mkpath(QStringLiteral("sub"));

    TROBinMessage message;
    const auto update = CoUpdateService::Create(message, FUpdate);
    // UpdateChunk takes the position as a variable it can change, so a copy keeps startPos as the
    // row gave it.
    qint32 pos = startPos;
    try {
        update->UpdateChunk(fileName, pos, count);
        QFAIL("the piece was served");
    } catch (const EROException& e) {
        QVERIFY2(e.Message().contains(error), qPrintable(e.Message()));
    }
    // Only rows with a valid range test a bad name here: the whole-file calls take no range, and
    // the range rows use client.exe, which those calls would accept.
    if (startPos == 0 && count > 0) { // the same names fail the whole-file calls too
        QVERIFY_THROWS_EXCEPTION(EROException, update->UpdateSize(fileName));
        QVERIFY_THROWS_EXCEPTION(EROException, update->UpdateClient(fileName));
    }
    // The good file still reports its full 5000 bytes afterwards, so a refusal leaves the service
    // working.
    QCOMPARE(update->UpdateSize(QStringLiteral("client.exe")), 5000);
}

void TestServer::sessionsSurviveRestart()
{
    TROBinMessage message;
    std::unique_ptr<StdUserInfo> info;
    // The session belongs to the client id of message, which is used again after the restart.
    QVERIFY(CoStdLoginService::Create(message, FLogin)->LoginByCDC(Card, Name, info));
    QVERIFY(FServer.Restart());
    init();
    // The same client id must still count as logged in after Restart and init, so the session has
    // to outlive the server process.
    QVERIFY(CoStdLoginService::Create(message, FLogin)->IsLogIn(info));
    QCOMPARE(info->Safe, 3);
    // Ends the session so that it does not stay in the shared server's session list.
    CoStdLoginService::Create(message, FLogin)->LogOut();
}

void TestServer::removedUserEndsSession()
{
    // Added with an empty name and no rights.
    QVERIFY(FServer.AddUser(QStringLiteral("C1"), QString()));
    TROBinMessage message;
    const auto login = CoStdLoginService::Create(message, FLogin);
    std::unique_ptr<StdUserInfo> info;
    QVERIFY(login->LoginByCDC(QStringLiteral("C1"), QStringLiteral("x"), info));
    // The record is changed while the session is open.
    QVERIFY(FServer.ChangeUser(QStringLiteral("C1"), {QStringLiteral("--rights"), QStringLiteral("CDM=4")}));
    QVERIFY(login->IsLogIn(info));
    // CDM is 4 only if IsLogIn reads the record anew instead of keeping the one from the login.
    QCOMPARE(info->CDM, 4); // the record as it stands now
    QVERIFY(FServer.RemoveUser(QStringLiteral("C1")));
    // Once the user is gone, the next IsLogIn throws ENotLogin and the session no longer appears
    // in the admin listing.
    QVERIFY_THROWS_EXCEPTION(ENotLogin, login->IsLogIn(info));
    QVERIFY(!FServer.Admin(QStringLiteral("sessions"), {}).contains(GUIDToString(message.ClientID())));
}

void TestServer::sessionsKeptApart()
{
    // CAM=2 sets C2's record apart from the first user's, whose Safe is 3.
    QVERIFY(FServer.AddUser(QStringLiteral("C2"), QString(), QStringLiteral("CAM=2")));
    // Each message draws a client id of its own: three workstations.
    TROBinMessage first;
    TROBinMessage second;
    TROBinMessage stranger;
    const auto a = CoStdLoginService::Create(first, FLogin);
    const auto b = CoStdLoginService::Create(second, FLogin);
    const auto c = CoStdLoginService::Create(stranger, FLogin);
    std::unique_ptr<StdUserInfo> info;
    QVERIFY(a->LoginByCDC(Card, Name, info));
    // Another session being open lets in no one who never logged in.
    QVERIFY_THROWS_EXCEPTION(ENotLogin, c->IsLogIn(info));
    QVERIFY(b->LoginByCDC(QStringLiteral("C2"), QStringLiteral("x"), info));
    QVERIFY(a->IsLogIn(info));
    QCOMPARE(info->Safe, 3);
    QVERIFY(b->IsLogIn(info));
    QCOMPARE(info->CAM, 2);

    // A log-out ends its own session only.
    c->LogOut();
    QVERIFY(a->IsLogIn(info));
    a->LogOut();
    QVERIFY_THROWS_EXCEPTION(ENotLogin, a->IsLogIn(info));
    QVERIFY(b->IsLogIn(info));
    QCOMPARE(info->CAM, 2);
    QVERIFY_THROWS_EXCEPTION(ENotLogin, c->IsLogIn(info));
    b->LogOut();
    QVERIFY_THROWS_EXCEPTION(ENotLogin, b->IsLogIn(info));
    QVERIFY(FServer.RemoveUser(QStringLiteral("C2")));
}

void TestServer::unversionedUpdateFile()
{
    // A text file in the launcher's place, beside a versioned updater and its signature.
    TServerFixture server;
    QVERIFY(!server.AddUpdateFile(QStringLiteral("TAVOLoginCln.exe"), "not a program").isEmpty());
    QVERIFY(
        !server.CopyToUpdateDir(BinPath(QStringLiteral("velmora-server")), QStringLiteral("UpdateCln.exe")).isEmpty());
    QVERIFY(!server.AddUpdateFile(QStringLiteral("UpdateCln.exe.sig"), QByteArray(64, 's')).isEmpty());
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    // The operator is told at start, about that file only.
    const QString log = server.ServerLog();
    // Exactly one "no file version" line in all, so neither UpdateCln.exe nor its signature file
    // is reported.
    QCOMPARE(log.count(QStringLiteral("\"TAVOLoginCln.exe\" in the update folder has no file version")), 1);
    QCOMPARE(log.count(QStringLiteral("no file version")), 1);

    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(UpdateEndpoint(server.BaseUrl()));
    TROBinMessage message;
    const auto update = CoUpdateService::Create(message, channel);
    // Not newer than any version, so every workstation starts; a client with
    // no version at all still gets it.
    QVERIFY(!update->UpdateCheck(QStringLiteral("TAVOLoginCln.exe"), QStringLiteral("1.0.0.0")));
    QVERIFY(!update->UpdateCheck(QStringLiteral("TAVOLoginCln.exe"), QStringLiteral("0.0.0.1")));
    // An empty client version still gets the unversioned file.
    QVERIFY(update->UpdateCheck(QStringLiteral("TAVOLoginCln.exe"), QString()));
    QVERIFY(update->UpdateCheck(QStringLiteral("UpdateCln.exe"), QStringLiteral("0.9.0.0")));
    QVERIFY(!update->UpdateCheck(QStringLiteral("UpdateCln.exe"), QStringLiteral("1.0.0.0")));
    // Logged once, however many workstations ask.
    QCOMPARE(server.ServerLog().count(QStringLiteral("UpdateCheck: \"TAVOLoginCln.exe\" has no file version")), 1);
}

void TestServer::gzipWhenAccepted()
{
    // One character repeated 4000 times takes at least 4000 bytes as text but compresses far below
    // that, which the size check on the gzip body relies on.
    QVERIFY(FServer.SetNotes(QString(4000, u'公')));
    const QByteArray body = EncodeWireMessage(Request("StdLoginLibrary", "StdLoginPubService", "GetNotes"));
    // Raw HTTP through HttpExchange, so that the answer's headers can be seen.
    const QString path = QLatin1String(LoginEndpointPath);
    const auto [zipHead, zipBody] =
        HttpExchange(FServer.Port(), Post(path, body, "Accept-Encoding: gzip, deflate\r\n"));
    QVERIFY2(zipHead.toLower().contains("content-encoding: gzip"), zipHead.constData());
    QVERIFY(zipBody.size() < 4000);
    const auto [plainHead, plainBody] = HttpExchange(FServer.Port(), Post(path, body));
    QVERIFY(!plainHead.toLower().contains("content-encoding"));
    // Without Accept-Encoding the body is the plain wire message, and the value of its first
    // parameter is the notes.
    QCOMPARE(DecodeWireMessage(plainBody).Params[0][1].get<std::string>(), QString(4000, u'公').toStdString());
    const auto [refusedHead, refusedBody] =
        HttpExchange(FServer.Port(), Post(path, body, "Accept-Encoding: gzip;q=0\r\n"));
    QVERIFY(!refusedHead.toLower().contains("content-encoding"));
    // Clears the notes, since later tests expect none.
    QVERIFY(FServer.SetNotes(QString()));
}

void TestServer::oversizedRequest()
{
    TServerFixture small;
    // Requests above 4096 bytes are refused by this fixture.
    QVERIFY2(small.Start({QStringLiteral("--max-message"), QStringLiteral("4096")}), qPrintable(small.LastError()));
    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(LoginEndpoint(small.BaseUrl()));
    TROBinMessage message;
    const auto login = CoStdLoginService::Create(message, channel);
    std::unique_ptr<StdUserInfo> info;
    try {
        // A card of 5000 characters pushes the request over the limit.
        login->LoginByCDC(QString(5000, u'x'), Name, info);
        QFAIL("an oversized request was taken");
    } catch (const EROTransportError& e) {
        // The refusal arrives as HTTP status 413, a transport error, not as an RPC exception.
        QCOMPARE(e.HttpStatus(), 413);
    }
    // A call of normal size on the same proxy and channel still goes through afterwards; "nobody"
    // is not a user, so the login returns false.
    QVERIFY(!login->LoginByCDC(QStringLiteral("nobody"), Name, info));
}

void TestServer::lastSeenWrittenOncePerMinute_data()
{
    QTest::addColumn<QString>("storedAs"); // empty: as the login wrote it
    QTest::addColumn<bool>("written");
    const QDateTime now = QDateTime::currentDateTime();
    QTest::newRow("just seen") << QString() << false;
    // 61 seconds, just over a minute, so the value has to be rewritten.
    QTest::newRow("a minute ago") << now.addSecs(-61).toString(Qt::ISODateWithMs) << true;
    QTest::newRow("unreadable") << QStringLiteral("not a time") << true;
    // The clock went back since.
    QTest::newRow("ahead of the clock") << now.addSecs(3600).toString(Qt::ISODateWithMs) << true;
}

void TestServer::lastSeenWrittenOncePerMinute()
{
    QFETCH(QString, storedAs);
    QFETCH(bool, written);
    TROBinMessage message;
    // Read before the login; the message keeps this id for all its calls.
    const QString id = GUIDToString(message.ClientID());
    std::unique_ptr<StdUserInfo> info;
    QVERIFY(CoStdLoginService::Create(message, FLogin)->LoginByCDC(Card, Name, info));
    // Takes everything from the fourth tab-separated field of this session's line in the admin
    // listing, or an empty string when the session is not listed.
    const auto lastSeen = [this, &id] {
        for (const QString& line : FServer.Admin(QStringLiteral("sessions"), {}).split(u'\n'))
            if (line.startsWith(id))
                return line.section(u'\t', 3);
        return QString();
    };
    if (!storedAs.isEmpty()) {
        // Straight into the store's file, as another program could.
        const QString connection = QStringLiteral("lastSeen");
        {
            // A named connection of its own; the inner scope destroys db before removeDatabase, as
            // Qt requires.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(FServer.StorePath());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.prepare(QStringLiteral("UPDATE sessions SET last_seen = ? WHERE client_id = ?")));
            query.addBindValue(storedAs);
            query.addBindValue(id);
            QVERIFY(query.exec());
            // Exactly one row, the session just opened.
            QCOMPARE(query.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase(connection);
    }
    const QString before = lastSeen();
    QVERIFY(!before.isEmpty());

    // IsLogIn is the call that may rewrite last_seen.
    QVERIFY(CoStdLoginService::Create(message, FLogin)->IsLogIn(info));
    QCOMPARE(info->Safe, 3);
    const QString after = lastSeen();
    // The value must change exactly in the rows marked written: not right after the login's own
    // write, but for a time over a minute old, unreadable or ahead of the clock.
    QCOMPARE(after != before, written);
    if (written)
        QVERIFY2(qAbs(QDateTime::fromString(after, Qt::ISODateWithMs).secsTo(QDateTime::currentDateTime())) < 60,
                 qPrintable(after));
    CoStdLoginService::Create(message, FLogin)->LogOut();
}

void TestServer::keptAliveClientsLeaveRoom()
{
    // More kept-alive connections than the server starts workers (32), each
    // holding its connection between calls, as the launchers of a station do.
    const QByteArray notes = EncodeWireMessage(Request("StdLoginLibrary", "StdLoginPubService", "GetNotes"));
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    // Each of the 60 connections is used once and kept open in clients until the test ends.
    for (int i = 0; i < 60; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(FServer.Port()));
        QVERIFY(socket->waitForConnected(10000));
        QVERIFY2(KeptAliveCall(*socket, notes), qPrintable(QStringLiteral("client %1").arg(i)));
        clients.push_back(std::move(socket));
    }
    // A new client is served while they all keep their connections, and each
    // of them is still served on its own.
    QVERIFY(DecodeWireMessage(FLogin.Dispatch(notes, false, DefaultMaxMessageSize)).Kind == TROMessageKind::Response);
    for (size_t i = 0; i < clients.size(); ++i)
        QVERIFY2(KeptAliveCall(*clients[i], notes), qPrintable(QStringLiteral("client %1 again").arg(i)));
}

void TestServer::plainFileDownload()
{
    // /files/ serves files of the update folder over plain HTTP.
    const auto [head, body] =
        HttpExchange(FServer.Port(), "GET /files/client.exe HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QVERIFY2(head.startsWith("HTTP/1.1 200"), head.constData());
    QCOMPARE(body, FFile);
    // Encoded and plain "..", the link to the store and a missing name; either 404 or 400 is
    // accepted.
    for (const QByteArray& path : {QByteArray("/files/..%2Fstore.db"), QByteArray("/files/outside.lnk"),
                                   QByteArray("/files/missing"), QByteArray("/files/../store.db")}) {
        const auto [badHead, badBody] =
            HttpExchange(FServer.Port(), "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QVERIFY2(badHead.startsWith("HTTP/1.1 404") || badHead.startsWith("HTTP/1.1 400"), path.constData());
        // SQLite database files begin with the text "SQLite", so this catches the store file being
        // served.
        QVERIFY(!badBody.contains("SQLite"));
    }
}

void TestServer::adminCommands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // on standard output or error
    // output only has to be part of standard output and error taken together.
    QTest::newRow("overview") << QStringList{"--help"} << 0 << "notes-set";
    QTest::newRow("overview: the longest name stands apart")
        << QStringList{"--help"} << 0 << "  clock-offset-set  Shift";
    QTest::newRow("command help") << QStringList{"user-add", "--help"} << 0 << "--rights <list>";
    // Usage errors exit with 2, failures of a valid command with 1.
    QTest::newRow("unknown command") << QStringList{"drop-all"} << 2 << "Unknown command \"drop-all\"";
    QTest::newRow("bad right") << QStringList{"user-add", "--card", "Q", "--rights", "Boss=1"} << 2 << "\"Boss=1\"";
    QTest::newRow("bad flag") << QStringList{"user-add", "--card", "Q", "--admin", "yes"} << 2 << "\"yes\"";
    // This card was added in initTestCase.
    QTest::newRow("duplicate card") << QStringList{"user-add", "--card", "A123456789"} << 1 << "exists already";
    QTest::newRow("change unknown") << QStringList{"user-change", "--card", "nobody"} << 1 << "No user";
    QTest::newRow("no store") << QStringList{"users", "--store", "/nonexistent/x.db"} << 1 << "init-store";
    // SQL quote characters in the card and name must be stored as given; adminCommands checks the
    // stored line afterwards.
    QTest::newRow("quote in a name is data")
        << QStringList{"user-add", "--card", "Q'); DROP TABLE users;--", "--name", "O'Neil"} << 0 << "";
}

void TestServer::adminCommands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess admin;
    // Each row with a command gets the shared store unless it names its own; single-argument rows
    // such as "--help" and "drop-all" run without one.
    if (!arguments.contains(u"--store") && arguments.size() > 1)
        arguments << QStringLiteral("--store") << FServer.StorePath();
    admin.start(BinPath(QStringLiteral("velmora-server")), arguments);
    // Fails the row if the process runs longer than 30 seconds.
    QVERIFY(admin.waitForFinished(30000));
    const QString text = QString::fromUtf8(admin.readAllStandardOutput() + admin.readAllStandardError());
    QCOMPARE(admin.exitCode(), exitCode);
    QVERIFY2(text.contains(output), qPrintable(text));
    if (QTest::currentDataTag() == QLatin1String("quote in a name is data"))
        QVERIFY(
            FServer.Admin(QStringLiteral("users"), {}).contains(QStringLiteral("Q'); DROP TABLE users;--\tO'Neil")));
}

void TestServer::adminCommandsRefuseDamage()
{
    QTemporaryDir dir;
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        // True only if the whole content was written.
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    // Waits up to 30 seconds and returns the exit code, with both outputs joined in text.
    const auto run = [](const QStringList& arguments, QString* text) {
        QProcess admin;
        admin.start(BinPath(QStringLiteral("velmora-server")), arguments);
        admin.waitForFinished(30000);
        *text = QString::fromUtf8(admin.readAllStandardOutput() + admin.readAllStandardError());
        return admin.exitCode();
    };
    QString text;

    // Notices in Big5 ("今日公告" on the second line) are refused, naming the line; the stored text stays.
    QVERIFY(FServer.SetNotes(QStringLiteral("舊公告")));
    QVERIFY(write(QStringLiteral("big5.txt"), QByteArray("first line\n\xa4\xb5\xa4\xe9\xa4\xbd\xa7\x69\n")));
    // Refused with exit code 1.
    QCOMPARE(run({"notes-set", "--store", FServer.StorePath(), "--file", dir.filePath("big5.txt")}, &text), 1);
    QVERIFY2(text.contains(u"is not UTF-8 text (line 2)"), qPrintable(text));
    TROBinMessage message;
    // The notes stored before are unchanged.
    QCOMPARE(CoStdLoginPubService::Create(message, FLogin)->GetNotes(), QStringLiteral("舊公告"));
    QVERIFY(FServer.SetNotes(QString()));

    // Another program's database is left as it is.
    const QString other = dir.filePath(QStringLiteral("other.db"));
    const QString connection = QStringLiteral("other");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(other);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE ledger (entry TEXT)")));
    }
    QSqlDatabase::removeDatabase(connection);
    // Refused with 1, and afterwards the file still holds only its ledger table.
    QCOMPARE(run({"init-store", "--store", other}, &text), 1);
    QVERIFY2(text.contains(u"is a database but not a store"), qPrintable(text));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(other);
        QVERIFY(db.open());
        QCOMPARE(db.tables(), QStringList{QStringLiteral("ledger")});
    }
    QSqlDatabase::removeDatabase(connection);
    // An empty file becomes a store; a store is kept.
    QVERIFY(write(QStringLiteral("empty.db"), QByteArray()));
    QCOMPARE(run({"init-store", "--store", dir.filePath("empty.db")}, &text), 0);
    QCOMPARE(run({"users", "--store", dir.filePath("empty.db")}, &text), 0);
    // Running init-store on the live store succeeds and keeps its users.
    QCOMPARE(run({"init-store", "--store", FServer.StorePath()}, &text), 0);
    QVERIFY(FServer.Admin(QStringLiteral("users"), {}).contains(Card));
}

void TestServer::portInUse()
{
    // A second server on the running one's port does not start beside it.
    QProcess second;
    QTemporaryDir dir;
    // Serves the same store on exactly the address FServer listens on.
    second.start(BinPath(QStringLiteral("velmora-server")),
                 {QStringLiteral("serve"), QStringLiteral("--store"), FServer.StorePath(), QStringLiteral("--listen"),
                  QStringLiteral("127.0.0.1:%1").arg(FServer.Port())});
    // A second server that keeps running is killed, so the test leaves no process behind.
    const bool ended = second.waitForFinished(30000);
    if (!ended)
        second.kill();
    QVERIFY2(ended, "the second server kept running");
    QCOMPARE(second.exitCode(), 1);
    const QString error = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(error.contains(QStringLiteral("Cannot listen on 127.0.0.1:%1: address in use").arg(FServer.Port())),
             qPrintable(error));
    // Nothing goes to standard output.
    QVERIFY(second.readAllStandardOutput().isEmpty());
    TROBinMessage message;
    // The first server still answers.
    QCOMPARE(CoStdLoginPubService::Create(message, FLogin)->GetNotes(), QString());
}

void TestServer::loginRacingRemoval()
{
    // The user is removed and added again straight in the store's file, as
    // fast as it goes, while it logs in: each login is admitted with the
    // whole record or refused, never an error.
    const QString card = QStringLiteral("R1");
    TServerUser user;
    user.Card = card;
    // Rights and a department are set, so that a login getting only part of the record would show.
    user.Rights = QStringLiteral("CBM=7");
    user.DepName = QStringLiteral("消防局");
    QVERIFY(FServer.AddUser(user));
    // Set once the logins are done; the remover checks it after each insert.
    std::atomic<bool> stop = false;
    const QString store = FServer.StorePath();
    std::thread remover([&] {
        const QString connection = QStringLiteral("remover");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(store);
            // The busy timeout makes the remover wait for the server's locks; the results of its
            // statements are not checked.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
                // A copy of the row in a temporary table, reinserted after each delete.
                q.exec(QStringLiteral("CREATE TEMP TABLE saved AS SELECT * FROM users WHERE card = 'R1'"));
                // Paced, so that logins come between the steps.
                while (!stop) {
                    q.exec(QStringLiteral("DELETE FROM users WHERE card = 'R1'"));
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                    q.exec(QStringLiteral("INSERT INTO users SELECT * FROM saved"));
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            }
        }
        QSqlDatabase::removeDatabase(connection);
    });
    int admitted = 0;
    int refused = 0;
    QString failure;
    // Up to 2000 logins, stopping at the first failure.
    for (int i = 0; i < 2000 && failure.isEmpty(); ++i) {
        TROBinMessage message;
        std::unique_ptr<StdUserInfo> info;
        try {
            // A fresh message each time, so every login comes from a new client id.
            if (CoStdLoginService::Create(message, FLogin)->LoginByCDC(card, QStringLiteral("某人"), info)) {
                ++admitted;
                if (info->UserID != card || info->CBM != 7 || info->DepName != u"消防局" || info->UserName != u"某人")
                    failure = QStringLiteral("a login was admitted with a wrong record");
            } else {
                ++refused;
            }
        } catch (const Exception& e) {
            failure = e.Message();
        }
    }
    // The remover's last step before it stops is an insert, so the user is back in the store when
    // RemoveUser runs.
    stop = true;
    remover.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Both outcomes must occur, otherwise the logins never met a removed user.
    QVERIFY2(admitted > 0 && refused > 0,
             qPrintable(QStringLiteral("%1 admitted, %2 refused").arg(admitted).arg(refused)));
    QVERIFY(FServer.RemoveUser(card));
}

void TestServer::idleSessionsEnd()
{
    TServerFixture server;
    // The waits below treat the idle limit of 2 as seconds: left goes unseen for about 4 seconds,
    // kept for at most half a second at a time.
    QVERIFY2(server.Start({QStringLiteral("--session-idle"), QStringLiteral("2")}), qPrintable(server.LastError()));
    QVERIFY(server.AddUser(Card, Name, QStringLiteral("Safe=3")));
    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(LoginEndpoint(server.BaseUrl()));
    TROBinMessage kept;
    TROBinMessage left;
    std::unique_ptr<StdUserInfo> info;
    QVERIFY(CoStdLoginService::Create(kept, channel)->LoginByCDC(Card, Name, info));
    QVERIFY(CoStdLoginService::Create(left, channel)->LoginByCDC(Card, Name, info));
    // IsLogIn keeps its session alive past the idle time...
    for (int i = 0; i < 8; ++i) {
        QTest::qWait(500);
        // Each IsLogIn renews kept's session.
        QVERIFY(CoStdLoginService::Create(kept, channel)->IsLogIn(info));
    }
    QCOMPARE(info->Safe, 3);
    // ...while the other one, unseen for longer, has ended.
    QVERIFY_THROWS_EXCEPTION(ENotLogin, CoStdLoginService::Create(left, channel)->IsLogIn(info));
    QVERIFY(!server.Admin(QStringLiteral("sessions"), {}).contains(GUIDToString(left.ClientID())));
    // A session nobody asks about ends at the next login of anyone.
    QTest::qWait(3000);
    TROBinMessage next;
    QVERIFY(CoStdLoginService::Create(next, channel)->LoginByCDC(Card, Name, info));
    const QString sessions = server.Admin(QStringLiteral("sessions"), {});
    QVERIFY2(!sessions.contains(GUIDToString(kept.ClientID())), qPrintable(sessions));
    QVERIFY(sessions.contains(GUIDToString(next.ClientID())));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
