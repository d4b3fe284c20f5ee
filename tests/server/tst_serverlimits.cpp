// What one client, or many, may take of velmora-server: request bodies in
// every form held to the message cap and to one shared budget, slow clients
// cut off and capped per address, the waiting queue bounded, idle workers let go.
#include "contracts/RegisterContracts.h"
#include "contracts/ServerAddress.h"
#include "platform/rpc/ROBinSerializer.h"
#include "tests/testsupport/ServerFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr int MaxMessage = 1024 * 1024;

// A plain TCP client, optionally from another loopback address.
class TRawClient
{
public:
    explicit TRawClient(int port, const char* from = "127.0.0.1") : FSock(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
        FConnected = FSock >= 0 && ::bind(FSock, reinterpret_cast<sockaddr*>(&source), sizeof(source)) == 0 &&
                     ::connect(FSock, reinterpret_cast<sockaddr*>(&target), sizeof(target)) == 0;
    }
    ~TRawClient()
    {
        if (FSock >= 0)
            ::close(FSock);
    }
    TRawClient(const TRawClient&) = delete;
    TRawClient& operator=(const TRawClient&) = delete;

    bool Connected() const { return FConnected; }
    int Socket() const { return FSock; }
    bool Send(const QByteArray& bytes) const
    {
        return ::send(FSock, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Whether the server said or did something (an answer, a close) within ms.
    bool Heard(int ms) const
    {
        pollfd p{FSock, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    // The answer's status line and body: read until the announced length or
    // the close, at most ms in all.
    QByteArray Answer(int ms, QByteArray* body = nullptr) const
    {
        QByteArray answer;
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            const qsizetype end = answer.indexOf("\r\n\r\n");
            if (end >= 0) {
                const qsizetype at = answer.toLower().indexOf("content-length:");
                const qsizetype length =
                    at < 0 ? 0 : answer.mid(at + 15, answer.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                if (answer.size() >= end + 4 + length) {
                    if (body)
                        *body = answer.mid(end + 4, length);
                    return answer.left(answer.indexOf("\r\n"));
                }
            }
            if (!Heard(int(qMax<qint64>(1, deadline.remainingTime()))))
                break;
            char buffer[16384];
            const ssize_t n = ::recv(FSock, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
        return answer.left(answer.indexOf("\r\n"));
    }
    // Sends the head, then the body in pieces until all is sent or an answer
    // comes; the answer's status line.
    QByteArray SendUntilAnswered(const QByteArray& head, const QList<QByteArray>& pieces) const
    {
        if (!Send(head))
            return {};
        for (const QByteArray& piece : pieces) {
            if (Heard(0))
                break;
            if (!Send(piece))
                break;
        }
        return Answer(30000);
    }

private:
    int FSock;
    bool FConnected = false;
};

QByteArray GetNotesMessage()
{
    TROWireMessage m;
    m.ClientID = *StringToGUID(QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662DA}"));
    m.Library = QStringLiteral("StdLoginLibrary");
    m.Service = QStringLiteral("StdLoginPubService");
    m.Method = QStringLiteral("GetNotes");
    m.Params = TROJson::array();
    return EncodeWireMessage(m);
}

QByteArray PostHead(const QByteArray& headers)
{
    return "POST " + QByteArray(LoginEndpointPath) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

QByteArray WithLength(const QByteArray& body)
{
    return PostHead("Content-Length: " + QByteArray::number(body.size()) + "\r\n") + body;
}

QByteArray Packed(const QByteArray& data, int windowBits)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QList<QByteArray> Chunked(const QByteArray& body, qsizetype piece)
{
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < body.size(); at += piece) {
        const QByteArray part = body.mid(at, piece);
        pieces << QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    pieces << "0\r\n\r\n";
    return pieces;
}

QList<QByteArray> Pieces(const QByteArray& body, qsizetype piece)
{
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < body.size(); at += piece)
        pieces << body.mid(at, piece);
    return pieces;
}

// A figure of /proc/<pid>/status ("VmHWM", "Threads"), or -1.
qint64 ProcessFigure(qint64 pid, const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

bool IsResponse(const QByteArray& body)
{
    try {
        return DecodeWireMessage(body).Kind == TROMessageKind::Response;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

class TestServerLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bodyFormsHeldToTheCap_data();
    void bodyFormsHeldToTheCap();
    void bodiesShareOneBudget();
    void bodyOnGetRefused_data();
    void bodyOnGetRefused();
    void slowClientsLeaveRoom();
    void slowRequestCutOff_data();
    void slowRequestCutOff();
    void waitingQueueBounded();
    void workersEndAfterBurst();
};

void TestServerLimits::initTestCase()
{
    RegisterContracts();
}

void TestServerLimits::bodyFormsHeldToTheCap_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QByteArray>("status");
    const QByteArray zeros(64 * 1024 * 1024, '\0');
    const QByteArray call = GetNotesMessage();
    const QByteArray chunkedHead = PostHead("Transfer-Encoding: chunked\r\n");
    const auto withLength = [](const QByteArray& body, const QByteArray& encoding) {
        return PostHead("Content-Length: " + QByteArray::number(body.size()) + "\r\nContent-Encoding: " + encoding +
                        "\r\n");
    };
    const QByteArray gzip = Packed(zeros, 16 + MAX_WBITS);
    const QByteArray deflate = Packed(zeros, MAX_WBITS);
    QTest::newRow("chunked, over the cap") << chunkedHead << Chunked(QByteArray(40 * 1024 * 1024, 'x'), 64 * 1024)
                                           << QByteArray("HTTP/1.1 413 Payload Too Large");
    QTest::newRow("gzip, over the cap once unpacked")
        << withLength(gzip, "gzip") << Pieces(gzip, 16 * 1024) << QByteArray("HTTP/1.1 413 Payload Too Large");
    QTest::newRow("deflate, over the cap once unpacked")
        << withLength(deflate, "deflate") << Pieces(deflate, 16 * 1024) << QByteArray("HTTP/1.1 413 Payload Too Large");
    QTest::newRow("gzip, chunked, over the cap once unpacked")
        << PostHead("Transfer-Encoding: chunked\r\nContent-Encoding: gzip\r\n") << Chunked(gzip, 16 * 1024)
        << QByteArray("HTTP/1.1 413 Payload Too Large");
    QTest::newRow("length over the cap") << PostHead("Content-Length: 2000000\r\n")
                                         << Pieces(QByteArray(2000000, 'x'), 64 * 1024)
                                         << QByteArray("HTTP/1.1 413 Payload Too Large");
    // Bodies within the cap are served in every form.
    QTest::newRow("chunked call") << chunkedHead << Chunked(call, 7) << QByteArray("HTTP/1.1 200 OK");
    const QByteArray packedCall = Packed(call, 16 + MAX_WBITS);
    QTest::newRow("gzipped call") << withLength(packedCall, "gzip") << QList<QByteArray>{packedCall}
                                  << QByteArray("HTTP/1.1 200 OK");
}

void TestServerLimits::bodyFormsHeldToTheCap()
{
    QFETCH(QByteArray, head);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QByteArray, status);
    TServerFixture server;
    QVERIFY2(server.Start({QStringLiteral("--max-message"), QString::number(MaxMessage)}),
             qPrintable(server.LastError()));
    const qint64 peakBefore = ProcessFigure(server.ProcessId(), "VmHWM");
    QVERIFY(peakBefore > 0);
    TRawClient client(server.Port());
    QVERIFY(client.Connected());
    QCOMPARE(client.SendUntilAnswered(head, pieces), status);
    // Refused as it came in, never held (or unpacked) whole: the server's peak
    // memory grew by less than the body.
    // (Under AddressSanitizer freed pieces wait in its quarantine, so the
    // peak says nothing there; the answer and the serving on still count.)
    const qint64 grownKiB = ProcessFigure(server.ProcessId(), "VmHWM") - peakBefore;
#ifndef __SANITIZE_ADDRESS__
    QVERIFY2(grownKiB < 16 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(grownKiB)));
#else
    Q_UNUSED(grownKiB);
#endif
    // The server serves on.
    TRawClient next(server.Port());
    QByteArray body;
    QVERIFY(next.Send(WithLength(GetNotesMessage())));
    QCOMPARE(next.Answer(30000, &body), QByteArray("HTTP/1.1 200 OK"));
    QVERIFY(IsResponse(body));
}

void TestServerLimits::bodiesShareOneBudget()
{
    TServerFixture server;
    QVERIFY2(server.Start({QStringLiteral("--max-message"), QString::number(MaxMessage),
                           QStringLiteral("--body-budget"), QString::number(2 * MaxMessage)}),
             qPrintable(server.LastError()));
    const QByteArray call = GetNotesMessage();
    {
        // Clients that announce bodies of the cap and send nothing hold no
        // share: a call is served beside them (once the server has them,
        // as its "100 Continue" tells).
        const QByteArray announced =
            PostHead("Expect: 100-continue\r\nContent-Length: " + QByteArray::number(MaxMessage) + "\r\n");
        TRawClient silent1(server.Port());
        TRawClient silent2(server.Port());
        for (const TRawClient* silent : {&silent1, &silent2}) {
            QVERIFY(silent->Send(announced));
            QCOMPARE(silent->Answer(30000), QByteArray("HTTP/1.1 100 Continue"));
        }
        TRawClient beside(server.Port());
        QByteArray body;
        QVERIFY(beside.Send(WithLength(call)));
        QCOMPARE(beside.Answer(30000, &body), QByteArray("HTTP/1.1 200 OK"));
        QVERIFY(IsResponse(body));
    }
    // Three bodies of 900 000 bytes in flight at once, all but their last
    // 1000 bytes sent: together they pass the budget, so one is refused...
    const QByteArray padded = call + QByteArray(900000 - call.size(), '\0');
    const QByteArray head = PostHead("Content-Length: 900000\r\n");
    std::vector<std::unique_ptr<TRawClient>> bodies;
    for (int i = 0; i < 3; ++i) {
        bodies.push_back(std::make_unique<TRawClient>(server.Port()));
        QVERIFY(bodies.back()->Connected());
        // The one refused may be cut off while it sends.
        bodies.back()->Send(head + padded.chopped(1000));
    }
    const auto answered = [&bodies] {
        return std::count_if(bodies.begin(), bodies.end(), [](const auto& body) { return body->Heard(0); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(answered() > 0, 30000);
    // ...the refusal gives its room back at once, so the two others are
    // served when they finish; and their room is free again after them.
    int refused = 0;
    for (const auto& body : bodies) {
        if (body->Heard(0)) {
            QCOMPARE(body->Answer(30000), QByteArray("HTTP/1.1 503 Service Unavailable"));
            ++refused;
        } else {
            QVERIFY(body->Send(padded.right(1000)));
            QCOMPARE(body->Answer(30000), QByteArray("HTTP/1.1 200 OK"));
        }
    }
    QCOMPARE(refused, 1);
    TRawClient fourth(server.Port());
    QVERIFY(fourth.Send(head + padded));
    QCOMPARE(fourth.Answer(30000), QByteArray("HTTP/1.1 200 OK"));
}

void TestServerLimits::bodyOnGetRefused_data()
{
    QTest::addColumn<QByteArray>("request");
    // The body is a request of its own: were it left unread, it would be
    // answered as the next request on the connection.
    const QByteArray inner = "GET /files/inner HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    QTest::newRow("length") << "GET /files/outer HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                   QByteArray::number(inner.size()) + "\r\n\r\n" + inner;
    QTest::newRow("chunked") << "HEAD /files/outer HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                    QByteArray::number(inner.size(), 16) + "\r\n" + inner + "\r\n0\r\n\r\n";
}

void TestServerLimits::bodyOnGetRefused()
{
    QFETCH(QByteArray, request);
    TServerFixture server;
    QVERIFY2(server.Start({}), qPrintable(server.LastError()));
    TRawClient client(server.Port());
    QVERIFY(client.Send(request));
    // One answer, a refusal, and the connection ends.
    QByteArray received;
    for (;;) {
        QVERIFY2(client.Heard(30000), received.constData());
        char buffer[4096];
        const ssize_t n = ::recv(client.Socket(), buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        received.append(buffer, n);
    }
    QVERIFY2(received.startsWith("HTTP/1.1 400 Bad Request\r\n"), received.constData());
    QCOMPARE(received.count("HTTP/1.1 "), 1);
}

void TestServerLimits::slowClientsLeaveRoom()
{
    // Few workers, so that slow connections could hold them all, and a cap of
    // 4 connections per address.
    TServerFixture server;
    QVERIFY2(server.Start({QStringLiteral("--threads"), QStringLiteral("2"), QStringLiteral("--max-workers"),
                           QStringLiteral("8"), QStringLiteral("--max-per-address"), QStringLiteral("4")}),
             qPrintable(server.LastError()));
    // 40 connections from one address, each sending its request a byte at a time.
    std::vector<std::unique_ptr<TRawClient>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<TRawClient>(server.Port()));
        QVERIFY(slow.back()->Connected());
    }
    std::atomic<bool> stop = false;
    std::thread trickle([&slow, &stop] {
        const QByteArray head = PostHead("Content-Length: 100\r\n");
        for (qsizetype at = 0; at < head.size() && !stop; ++at) {
            for (const auto& client : slow)
                client->Send(head.mid(at, 1));
            for (int i = 0; i < 5 && !stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    QTest::qWait(500);
    // A workstation at another address is answered while they hang on.
    TRawClient call(server.Port(), "127.0.0.2");
    QVERIFY(call.Connected());
    QVERIFY(call.Send(WithLength(GetNotesMessage())));
    QByteArray body;
    const QByteArray status = call.Answer(10000, &body);
    stop = true;
    trickle.join();
    QCOMPARE(status, QByteArray("HTTP/1.1 200 OK"));
    QVERIFY(IsResponse(body));
}

void TestServerLimits::slowRequestCutOff_data()
{
    QTest::addColumn<QByteArray>("atOnce");
    QTest::addColumn<QByteArray>("trickled");
    const QByteArray line = "POST " + QByteArray(LoginEndpointPath) + " HTTP/1.1\r\n";
    const QByteArray header =
        "Host: 127.0.0.1\r\nX-Padding: " + QByteArray(100, 'p') + "\r\nContent-Length: 10\r\n\r\n";
    QTest::newRow("request line") << QByteArray() << line + header;
    // Cut off in its header, the client is answered; the connection must still
    // end, or a new request line now and then holds a worker for ever.
    QTest::newRow("header") << line << header;
}

void TestServerLimits::slowRequestCutOff()
{
    QFETCH(QByteArray, atOnce);
    QFETCH(QByteArray, trickled);
    TServerFixture server;
    QVERIFY2(server.Start({QStringLiteral("--request-deadline"), QStringLiteral("2")}), qPrintable(server.LastError()));
    // A byte every 200 ms keeps every read within its time-out; the request
    // as a whole is cut off at its deadline, long before its header ends.
    TRawClient slow(server.Port());
    QVERIFY(slow.Connected());
    QVERIFY(slow.Send(atOnce));
    bool heard = false;
    for (qsizetype at = 0; at < trickled.size() && !heard; ++at) {
        slow.Send(trickled.mid(at, 1));
        heard = slow.Heard(200);
    }
    QVERIFY2(heard, "the server waited for the whole slow header");
    // Whatever it answered, the server closes the connection, though the
    // client starts a new request at once and sends its header at the same pace.
    const QByteArray line = "POST " + QByteArray(LoginEndpointPath) + " HTTP/1.1\r\n";
    QByteArray received;
    bool closed = false;
    bool restarted = false;
    for (int step = 0; step < 200 && !closed && received.count("HTTP/1.1 ") < 2; ++step) {
        if (!slow.Heard(200)) {
            slow.Send("p");
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::recv(slow.Socket(), buffer, sizeof(buffer), 0);
        closed = n <= 0;
        received.append(buffer, qMax<ssize_t>(0, n));
        if (!closed && !restarted)
            restarted = slow.Send(line);
    }
    QVERIFY2(closed, received.constData());
    QVERIFY2(received.count("HTTP/1.1 ") <= 1, received.constData());
}

void TestServerLimits::waitingQueueBounded()
{
    // Two workers and two waiting places: silent connections beyond those are refused at once.
    TServerFixture server;
    QVERIFY2(server.Start({QStringLiteral("--threads"), QStringLiteral("2"), QStringLiteral("--max-workers"),
                           QStringLiteral("2"), QStringLiteral("--max-waiting"), QStringLiteral("2")}),
             qPrintable(server.LastError()));
    std::vector<std::unique_ptr<TRawClient>> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(std::make_unique<TRawClient>(server.Port()));
        QVERIFY(clients.back()->Connected());
    }
    // Each hears something: a refusal at once, or the close of a kept-alive
    // connection that sent nothing.
    int refused = 0;
    for (const auto& client : clients)
        if (client->Heard(30000) && client->Answer(30000) == "HTTP/1.1 503 Service Unavailable")
            ++refused;
    QVERIFY2(refused >= 6, qPrintable(QStringLiteral("%1 refused").arg(refused)));
}

void TestServerLimits::workersEndAfterBurst()
{
    TServerFixture server;
    QVERIFY2(server.Start({QStringLiteral("--threads"), QStringLiteral("2"), QStringLiteral("--worker-idle"),
                           QStringLiteral("1")}),
             qPrintable(server.LastError()));
    const qint64 pid = server.ProcessId();
    const qint64 before = ProcessFigure(pid, "Threads");
    QVERIFY(before > 0);
    {
        // 40 kept-alive connections at once, each after one call.
        std::vector<std::unique_ptr<TRawClient>> burst;
        for (int i = 0; i < 40; ++i) {
            burst.push_back(std::make_unique<TRawClient>(server.Port()));
            QVERIFY(burst.back()->Send(WithLength(GetNotesMessage())));
        }
        for (const auto& client : burst)
            QCOMPARE(client->Answer(30000), QByteArray("HTTP/1.1 200 OK"));
        QVERIFY2(ProcessFigure(pid, "Threads") >= before + 30,
                 qPrintable(QString::number(ProcessFigure(pid, "Threads"))));
    }
    // The connections closed; the workers they took end once idle.
    QTRY_VERIFY_WITH_TIMEOUT(ProcessFigure(pid, "Threads") <= before + 2, 30000);
}

QTEST_GUILESS_MAIN(TestServerLimits)
#include "tst_serverlimits.moc"
