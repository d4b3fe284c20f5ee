#include "platform/rpc/ROBinMessage.h"
#include "platform/rpc/ROBinSerializer.h"
#include "platform/rpc/RODispatcher.h"
#include "platform/rpc/ROException.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"
#include "platform/rpc/ROWireFormat.h"
#include "platform/rtl/AnsiText.h"
#include "tests/testsupport/CannedHttpServer.h"

#include <QTcpServer>
#include <QTest>

namespace {

// Goes through TROJson's CBOR writer and copies the std::string into a QByteArray, so a test can
// encode any map, including ones DecodeWireMessage must refuse.
QByteArray Cbor(const TROJson& value)
{
    std::string bytes;
    TROJson::to_cbor(value, bytes);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// A decodable request with the keys in the order the encoder writes them; decodeRejects_data
// changes one field of it per row, so each row differs from a good message in a single place. The
// client id is 16 bytes, the length the "short client id" row shows is required.
TROJson RequestMap()
{
    TROJson map = TROJson::object();
    map["v"] = 1;
    map["kind"] = "request";
    map["clientId"] = TROJson::binary(std::vector<std::uint8_t>(16, 7));
    map["library"] = "L";
    map["service"] = "S";
    map["method"] = "M";
    map["params"] = TROJson::array();
    return map;
}

// The client id is spelled out so that wireMessageLayout can check, byte for byte, how a GUID goes
// onto the wire.
TROWireMessage Sample()
{
    TROWireMessage m;
    m.ClientID = *StringToGUID(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    m.Library = QStringLiteral("Lib");
    m.Service = QStringLiteral("Svc");
    m.Method = QStringLiteral("Meth");
    return m;
}

// A channel call that must fail: returns the error it raised.
EROTransportError TransportFailure(TROWinInetHTTPChannel& channel, qint64 maxAnswer = DefaultMaxMessageSize)
{
    // Only EROTransportError is caught; any other exception leaves the test slot and is reported
    // by QTest. maxAnswer lets a test set a small answer limit to provoke TooLarge.
    try {
        channel.Dispatch(EncodeWireMessage(Sample()), true, maxAnswer);
    } catch (const EROTransportError& e) {
        return e;
    }
    QTest::qFail("the call did not fail", __FILE__, __LINE__);
    return EROTransportError(EROTransportError::TKind::Other, {}, {});
}

} // namespace

class TestRpc : public QObject
{
    Q_OBJECT

private slots:
    void wireMessageLayout();
    void decodeRejects_data();
    void decodeRejects();
    void valueTypes();
    void valueReadErrors_data();
    void valueReadErrors();
    void remoteExceptionClass();
    void dispatcherAnswers_data();
    void dispatcherAnswers();
    void channelSendsHeaders();
    void channelUnpacksGzip();
    void transportFailures();
    void callStateReleasedOnFailure();
};

void TestRpc::wireMessageLayout()
{
    TROWireMessage m = Sample();
    m.Kind = TROMessageKind::Exception;
    m.ExceptionClass = QStringLiteral("ENotLogin");
    m.ExceptionMessage = QStringLiteral("gone");
    // Read back with the plain CBOR reader rather than DecodeWireMessage, so the layout itself is
    // checked, not just the round trip.
    const TROJson map = TROJson::from_cbor(EncodeWireMessage(m).toStdString());
    QStringList keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys << QString::fromStdString(it.key());
    // The comparison is order-sensitive: for an exception the keys must come in this order, with
    // "class" and "message" after "params".
    QCOMPARE(keys,
             (QStringList{"v", "kind", "clientId", "library", "service", "method", "params", "class", "message"}));
    // The id is a 16-byte binary in the order the text prints it: D1 00112233 goes out as bytes 00
    // 11 22 33, not reversed, and the last byte is ff.
    const auto& id = map["clientId"].get_binary();
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(id.data()), 16).toHex(),
             QByteArray("00112233445566778899aabbccddeeff"));

    // The real decoder must give back the kind, class and message of an exception answer.
    const TROWireMessage back = DecodeWireMessage(EncodeWireMessage(m));
    QCOMPARE(back.ClientID, m.ClientID);
    QCOMPARE(back.ExceptionClass, m.ExceptionClass);
    QCOMPARE(back.ExceptionMessage, m.ExceptionMessage);
    QVERIFY(back.Kind == TROMessageKind::Exception);
}

void TestRpc::decodeRejects_data()
{
    // Each row is the bytes, the size limit passed to the decoder, and a fragment the
    // EROMessageError text must contain.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("error");
    const QByteArray good = Cbor(RequestMap());
    // A complete map followed by one zero byte is refused, so the decoder must consume exactly all
    // the bytes.
    QTest::newRow("trailing bytes") << good + '\0' << DefaultMaxMessageSize << "Malformed message";
    QTest::newRow("truncated") << good.left(good.size() - 3) << DefaultMaxMessageSize << "Malformed message";
    QTest::newRow("empty") << QByteArray() << DefaultMaxMessageSize << "Malformed message";
    // The limit sits one byte below the message's own size, the tightest case that must still be
    // refused.
    QTest::newRow("over the limit") << good << qint64(good.size() - 1) << "exceeds the limit";
    QTest::newRow("not a map") << Cbor(TROJson::array({1, 2})) << DefaultMaxMessageSize << "not a map";
    // 0x81 is the CBOR head of a one-element array and 0x01 the integer 1, so this is 200 nested
    // arrays around a 1; the error names the nesting depth.
    QTest::newRow("too deep") << QByteArray(200, '\x81') + '\x01' << DefaultMaxMessageSize << "nested deeper";
    // Takes a fresh copy of RequestMap, applies one change and encodes it.
    auto edit = [](auto change) {
        TROJson map = RequestMap();
        change(map);
        return Cbor(map);
    };
    QTest::newRow("no kind") << edit([](TROJson& m) { m.erase("kind"); }) << DefaultMaxMessageSize
                             << "missing \"kind\"";
    QTest::newRow("unknown kind") << edit([](TROJson& m) { m["kind"] = "answer"; }) << DefaultMaxMessageSize
                                  << "unknown kind";
    // A version other than the 1 that RequestMap carries is refused.
    QTest::newRow("version 2") << edit([](TROJson& m) { m["v"] = 2; }) << DefaultMaxMessageSize << "version";
    // Three bytes instead of the 16 a client id takes.
    QTest::newRow("short client id") << edit([](TROJson& m) {
        m["clientId"] = TROJson::binary({1, 2, 3});
    }) << DefaultMaxMessageSize << "clientId";
    QTest::newRow("method not text") << edit([](TROJson& m) { m["method"] = 5; }) << DefaultMaxMessageSize
                                     << "\"method\" is not a text string";
    QTest::newRow("params not array") << edit([](TROJson& m) { m["params"] = "x"; }) << DefaultMaxMessageSize
                                      << "\"params\" is not an array";
    // Only the kind changes, so the map has no "class" key, which an exception message requires.
    QTest::newRow("exception without class")
        << edit([](TROJson& m) { m["kind"] = "exception"; }) << DefaultMaxMessageSize << "missing \"class\"";
}

void TestRpc::decodeRejects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, limit);
    QFETCH(QString, error);
    try {
        // The row's limit is passed explicitly; elsewhere the one-argument call is used. If
        // decoding succeeds, QFAIL ends the row.
        DecodeWireMessage(bytes, limit);
        QFAIL("decoded");
    } catch (const EROMessageError& e) {
        // The actual message is printed when it lacks the expected fragment.
        QVERIFY2(e.Message().contains(error), qPrintable(e.Message()));
    }
}

void TestRpc::valueTypes()
{
    TROJson pairs;
    TROBinSerializer out(pairs);
    const QString chinese = QStringLiteral("消防安全");
    // An ANSI string goes out as bytes in the program's code page, not as CBOR text; the check
    // after the round trip compares those bytes with ToAnsi(chinese).
    out.WriteAnsiString(QStringLiteral("a"), chinese);
    out.WriteUnicodeString(QStringLiteral("u"), QStringLiteral("公告 ✓"));
    out.WriteBoolean(QStringLiteral("b"), true);
    // INT32_MIN written as -2147483647 - 1, because the literal 2147483648 does not fit in int and
    // the negated form would not be an int.
    out.WriteInteger(QStringLiteral("i"), -2147483647 - 1);
    out.WriteDouble(QStringLiteral("d"), 2.5);
    // A day count with a fraction: .75 is three quarters of a day, 18:00.
    out.WriteDateTime(QStringLiteral("t"), 45000.75);
    out.WriteBinary(QStringLiteral("bin"), QByteArray("\0\1\2", 3));
    // A null record; reading it back must give an empty pointer.
    out.WriteComplex(QStringLiteral("c"), nullptr);

    // Through real bytes, as the other side would see them.
    TROWireMessage m = Sample();
    m.Params = pairs;
    const TROWireMessage back = DecodeWireMessage(EncodeWireMessage(m));
    // Params is the list of [name, value] pairs in write order, so [0] is "a", [1] is "u" and [4]
    // is "d", and the second [1] picks the value.
    const auto& ansi = back.Params[0][1].get_binary();
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(ansi.data()), qsizetype(ansi.size())), ToAnsi(chinese));
    QVERIFY(back.Params[1][1].is_string());
    // 2.5 must stay a CBOR float rather than be narrowed to another number type.
    QVERIFY(back.Params[4][1].is_number_float());

    // The values are read back by name from the decoded list, each into a variable of the type it
    // was written with.
    TROBinSerializer in(back.Params);
    QString a, u;
    bool b = false;
    qint32 i = 0;
    double d = 0;
    TDateTime t = 0;
    QByteArray bin;
    std::unique_ptr<TROComplexType> c;
    in.ReadAnsiString(QStringLiteral("a"), a);
    in.ReadUnicodeString(QStringLiteral("u"), u);
    in.ReadBoolean(QStringLiteral("b"), b);
    in.ReadInteger(QStringLiteral("i"), i);
    in.ReadDouble(QStringLiteral("d"), d);
    in.ReadDateTime(QStringLiteral("t"), t);
    in.ReadBinary(QStringLiteral("bin"), bin);
    in.ReadComplex(QStringLiteral("c"), c);
    QCOMPARE(a, chinese);
    QCOMPARE(u, QStringLiteral("公告 ✓"));
    QCOMPARE(b, true);
    QCOMPARE(i, -2147483647 - 1);
    QCOMPARE(d, 2.5);
    QCOMPARE(t, 45000.75);
    QCOMPARE(bin, QByteArray("\0\1\2", 3));
    QVERIFY(!c);
}

void TestRpc::valueReadErrors_data()
{
    // "type" picks which Read method the row calls; the row's error fragment must appear in the
    // EROMessageError text.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("pairs"); // CBOR of the [name, value] list
    QTest::addColumn<QString>("error");
    // Wraps one value as the single pair named "x".
    auto one = [](TROJson value) { return Cbor(TROJson::array({TROJson::array({"x", std::move(value)})})); };
    // 2147483648 is one above the qint32 maximum and -2147483649 one below its minimum; both are
    // valid CBOR integers, so only the 32-bit range check can refuse them.
    QTest::newRow("integer above 32 bits") << "int" << one(std::int64_t(2147483648LL)) << "signed 32-bit";
    QTest::newRow("integer below 32 bits") << "int" << one(std::int64_t(-2147483649LL)) << "signed 32-bit";
    // 1.0 is integral but encoded as a float, and a float is not accepted where an integer is
    // read.
    QTest::newRow("integer as float") << "int" << one(1.0) << "not an integer";
    QTest::newRow("ansi as text") << "ansi" << one("abc") << "not a byte string";
    QTest::newRow("double as integer") << "double" << one(1) << "not a floating-point";
    QTest::newRow("missing") << "int" << Cbor(TROJson::array()) << "\"x\" is missing";
    // The list holds the bare string "x" instead of a [name, value] pair.
    QTest::newRow("not a pair") << "int" << Cbor(TROJson::array({"x"})) << "not a [name, value] pair";
    // The record value is a [class name, fields] pair; "Nobody" is a name no class was registered
    // under.
    QTest::newRow("unknown record class")
        << "complex" << one(TROJson::array({"Nobody", TROJson::array()})) << "unknown class \"Nobody\"";
}

void TestRpc::valueReadErrors()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, pairs);
    QFETCH(QString, error);
    const TROJson list = TROJson::from_cbor(pairs.toStdString());
    TROBinSerializer in(list);
    try {
        qint32 i = 0;
        QString s;
        double d = 0;
        std::unique_ptr<TROComplexType> c;
        // type is compared with UTF-16 literals; any other value, here "complex", falls through to
        // ReadComplex.
        if (type == u"int")
            in.ReadInteger(QStringLiteral("x"), i);
        else if (type == u"ansi")
            in.ReadAnsiString(QStringLiteral("x"), s);
        else if (type == u"double")
            in.ReadDouble(QStringLiteral("x"), d);
        else
            in.ReadComplex(QStringLiteral("x"), c);
        // Reached only if the read succeeds, which fails the row.
        QFAIL("read");
    } catch (const EROMessageError& e) {
        QVERIFY2(e.Message().contains(error), qPrintable(e.Message()));
    }
}

// An EROException subclass with the base constructors, used to check that a registered class name
// arrives as its own C++ type.
class ETestError : public EROException
{
public:
    using EROException::EROException;
};

void TestRpc::remoteExceptionClass()
{
    // Once registered, the class name sent by the server raises this C++ type.
    RegisterExceptionClass<ETestError>(QStringLiteral("ETestError"));
    QVERIFY_THROWS_EXCEPTION(ETestError, RaiseRemoteException(QStringLiteral("ETestError"), QStringLiteral("m")));
    // After unregistering, the same name must fall back to a plain EROException that keeps the
    // server's text.
    UnregisterExceptionClass(QStringLiteral("ETestError"));
    try {
        RaiseRemoteException(QStringLiteral("ETestError"), QStringLiteral("server text"));
    } catch (const ETestError&) {
        QFAIL("an unregistered class still arrived as itself");
    } catch (const EROException& e) {
        QCOMPARE(e.Message(), QStringLiteral("server text"));
    }
}

void TestRpc::dispatcherAnswers_data()
{
    // An empty answerClass means the row expects a normal response; otherwise the exception
    // answer's class and a fragment of its text.
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("answerClass");
    QTest::addColumn<QString>("answerText");
    QTest::newRow("result") << "S"
                            << "Echo"
                            << ""
                            << "";
    QTest::newRow("unknown service") << "T"
                                     << "Echo"
                                     << "EROException"
                                     << "Unknown service \"T\"";
    QTest::newRow("unknown method") << "S"
                                    << "Nope"
                                    << "EROException"
                                    << "Unknown method \"Nope\"";
    QTest::newRow("missing parameter") << "S"
                                       << "NeedsX"
                                       << "EROMessageError"
                                       << "\"X\" is missing";
    QTest::newRow("run-time error") << "S"
                                    << "Convert"
                                    << "EConvertError"
                                    << "bad number";
    // A non-EROException error (std::runtime_error) is answered as a generic EROException with
    // "Internal server error".
    QTest::newRow("foreign error hidden") << "S"
                                          << "Crash"
                                          << "EROException"
                                          << "Internal server error";
}

void TestRpc::dispatcherAnswers()
{
    QFETCH(QString, service);
    QFETCH(QString, method);
    QFETCH(QString, answerClass);
    QFETCH(QString, answerText);
    TRODispatcher dispatcher;
    QList<TROFailure> failures;
    // Collects every failure the dispatcher reports, so each row can check what went to the log.
    dispatcher.SetFailureLog([&](const TROFailure& f) { failures << f; });
    // Echo writes the caller's client id back, which shows the dispatcher hands each method the
    // request's id.
    dispatcher.AddMethod("L", "S", "Echo", [](TROServerCall& call) {
        call.Results().WriteUnicodeString(QStringLiteral("Result"), GUIDToString(call.ClientID()));
    });
    dispatcher.AddMethod("L", "S", "NeedsX", [](TROServerCall& call) {
        qint32 x = 0;
        // The request has no parameters, so reading "X" fails.
        call.Params().ReadInteger(QStringLiteral("X"), x);
    });
    dispatcher.AddMethod("L", "S", "Convert",
                         [](TROServerCall&) { throw EConvertError(QStringLiteral("bad number")); });
    dispatcher.AddMethod("L", "S", "Crash", [](TROServerCall&) { throw std::runtime_error("secret detail"); });

    TROWireMessage request = Sample();
    request.Library = QStringLiteral("L");
    request.Service = service;
    request.Method = method;
    // Dispatch takes and returns encoded bytes, so the answer is checked exactly as a client would
    // decode it.
    const TROWireMessage answer = DecodeWireMessage(dispatcher.Dispatch(EncodeWireMessage(request)));
    // The answer carries the request's client id and method name back, for the response and the
    // exception rows alike.
    QCOMPARE(answer.ClientID, request.ClientID);
    QCOMPARE(answer.Method, method);
    if (answerClass.isEmpty()) {
        QVERIFY(answer.Kind == TROMessageKind::Response);
        // The params are compared as dumped JSON text: one pair, "Result" with the client id as
        // text.
        QCOMPARE(answer.Params.dump(),
                 TROJson::array({TROJson::array({"Result", GUIDToString(request.ClientID).toStdString()})}).dump());
        QVERIFY(failures.isEmpty());
        return;
    }
    QVERIFY(answer.Kind == TROMessageKind::Exception);
    QCOMPARE(answer.ExceptionClass, answerClass);
    QVERIFY2(answer.ExceptionMessage.contains(answerText), qPrintable(answer.ExceptionMessage));
    // An exception answer logs exactly one failure, tagged with the request's client id; the
    // result row logs none.
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures[0].ClientID, request.ClientID);
    if (method == u"Crash") // the cause is for the log only
        QVERIFY(!answer.ExceptionMessage.contains(u"secret") && failures[0].Message.contains(u"secret"));
}

void TestRpc::channelSendsHeaders()
{
    TCannedHttpServer canned;
    TROWireMessage reply = Sample();
    reply.Kind = TROMessageKind::Response;
    canned.SetAnswer(200, EncodeWireMessage(reply));
    TROWinInetHTTPChannel channel;
    // The defaults of a new channel: both time-outs 600000 and invalid certificate authorities not
    // trusted.
    QCOMPARE(channel.SendTimeout(), 600000);
    QCOMPARE(channel.ReceiveTimeout(), 600000);
    QVERIFY(!channel.TrustInvalidCA());
    channel.SetTargetURL(canned.Url(QStringLiteral("/x.dll/bin")));
    const QByteArray body = EncodeWireMessage(Sample());
    // The boolean argument decides whether Accept-Encoding is sent: true on the first call, false
    // on the second, as checked below.
    QCOMPARE(channel.Dispatch(body, true, DefaultMaxMessageSize), EncodeWireMessage(reply));
    channel.Dispatch(body, false, DefaultMaxMessageSize);
    const auto requests = canned.Requests();
    QCOMPARE(requests.size(), 2);
    // Lower-cased because HTTP header names are case-insensitive; the raw head keeps the line
    // endings, so the user-agent line can be matched with its \r\n.
    const QByteArray head = requests[0].Head.toLower();
    // The trailing space after the path makes sure it is exactly /x.dll/bin, with nothing
    // appended.
    QVERIFY2(head.startsWith("post /x.dll/bin "), head.constData());
    QVERIFY(head.contains("user-agent: remobjects sdk\r\n"));
    QVERIFY(head.contains("content-type: application/octet-stream"));
    QVERIFY(head.contains("accept-encoding:") && head.contains("gzip"));
    QVERIFY(!requests[1].Head.toLower().contains("accept-encoding"));
    QCOMPARE(requests[0].Body, body);
}

// A compressed answer arrives unpacked, by whichever HTTP library is below.
void TestRpc::channelUnpacksGzip()
{
    TCannedHttpServer canned;
    // "velmora answer " 20 times, gzip-compressed.
    canned.SetAnswer(
        200, QByteArray::fromHex("1f8b08000000000002ff2b4bcdc9cd2f4a5448cc2b2e4f2d52281be5e2e602006ce4578f2c010000"),
        "Content-Encoding: gzip\r\n");
    // The body "x" is not a wire message; the canned server gives back the answer it was set to,
    // and Dispatch returns the body already inflated.
    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(canned.Url());
    QCOMPARE(channel.Dispatch("x", true, DefaultMaxMessageSize), QByteArray("velmora answer ").repeated(20));
}

void TestRpc::transportFailures()
{
    TROWinInetHTTPChannel channel;
    using K = EROTransportError::TKind;

    // Refused: a port that was free a moment ago.
    QTcpServer closed;
    // Listening gets a free port from the system; closing it right away leaves a port where
    // connecting is refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString refusedUrl = QStringLiteral("http://127.0.0.1:%1/bin").arg(closed.serverPort());
    closed.close();
    channel.SetTargetURL(refusedUrl);
    EROTransportError refused = TransportFailure(channel);
    QVERIFY(refused.Kind() == K::Connect);
    // Each error message names the URL, so a failed call can be traced to its server.
    QVERIFY2(refused.Message().contains(refusedUrl), qPrintable(refused.Message()));

    // A server error status.
    TCannedHttpServer canned;
    canned.SetAnswer(500, "boom");
    channel.SetTargetURL(canned.Url());
    EROTransportError status = TransportFailure(channel);
    QVERIFY(status.Kind() == K::HttpStatus);
    QCOMPARE(status.HttpStatus(), 500);
    QVERIFY2(status.Message().contains(u"HTTP status 500") && status.Message().contains(canned.Url()),
             qPrintable(status.Message()));

    // An answer over the message limit is cut off, not gathered.
    canned.SetAnswer(200, QByteArray(5000, 'x'));
    // A 5000-byte answer against a limit of 1000 must end as TooLarge.
    QVERIFY(TransportFailure(channel, 1000).Kind() == K::TooLarge);

    // A server that takes the connection and never answers: the kernel accepts
    // it into the backlog, nobody reads it.
    QTcpServer stalled;
    QVERIFY(stalled.listen(QHostAddress::LocalHost));
    channel.SetTargetURL(QStringLiteral("http://127.0.0.1:%1/bin").arg(stalled.serverPort()));
    // Shortened from the 600000 default so the stalled and trickling cases end quickly; both
    // settings stay in force for the trickling case.
    channel.SetSendTimeout(300);
    channel.SetReceiveTimeout(300);
    EROTransportError timeout = TransportFailure(channel);
    QVERIFY2(timeout.Kind() == K::Timeout, qPrintable(timeout.Message()));
    // Compared with TargetURL() because the URL was built inline above.
    QVERIFY(timeout.Message().contains(channel.TargetURL()));

    // A server that keeps the answer coming a byte at a time, each well within
    // the time-outs: the exchange as a whole has a deadline (the two
    // time-outs together), or the call would last as long as the server likes.
    TCannedHttpServer trickling;
    // 60 bytes, with SetTrickle(100) pacing them one at a time.
    trickling.SetAnswer(200, QByteArray(60, 'x'));
    trickling.SetTrickle(100);
    channel.SetTargetURL(trickling.Url());
    EROTransportError endless = TransportFailure(channel);
    QVERIFY2(endless.Kind() == K::Timeout, qPrintable(endless.Message()));
}

void TestRpc::callStateReleasedOnFailure()
{
    TCannedHttpServer canned;
    // HTTP succeeds with status 200, so the failure comes from decoding the body, as
    // EROMessageError.
    canned.SetAnswer(200, "not a message");
    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(canned.Url());
    TROBinMessage message;
    {
        // TROCallScope is bound to the message; leaving the block by any path, here the exception
        // from Dispatch, must drop the call state that InitializeRequestMessage set up.
        TROCallScope call(message);
        message.InitializeRequestMessage(channel, "L", "S", "M");
        QVERIFY(message.HasCallState());
        QVERIFY_THROWS_EXCEPTION(EROMessageError, message.Dispatch());
    }
    QVERIFY(!message.HasCallState());
    // Two messages draw different client ids.
    TROBinMessage other;
    // Each message gets its own client id, and the id is never the null GUID.
    QVERIFY(!(message.ClientID() == other.ClientID()));
    QVERIFY(!message.ClientID().IsNull());
}

// GUILESS_MAIN creates a QCoreApplication without a GUI, which the Qt networking in these tests
// uses.
QTEST_GUILESS_MAIN(TestRpc)
#include "tst_rpc.moc"
