// Measurements of the RPC layer and the reference server (not a test):
//   build-x/tests/server/bench_rpc  (or bin/, wherever CMake put it)
// Starts its own velmora-server on a loopback port.
#include "contracts/RegisterContracts.h"
#include "contracts/ServerAddress.h"
#include "contracts/StdLoginLibrary_Intf.h"
#include "contracts/UpdateLibrary_Intf.h"
#include "platform/rpc/ROBinSerializer.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"
#include "tests/testsupport/ServerFixture.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <benchmark/benchmark.h>

namespace {

// Set by main only after the fixture has started and holds its notes and big.bin; the benchmarks
// that talk to the server get its address and port through it.
TServerFixture* Server = nullptr;
// Size of big.bin in bytes; both 50 MB downloads compare what they received against it.
constexpr qint32 BigFileSize = 50 * 1024 * 1024;

// A record with every shown field filled and non-ASCII text, so the measured answers include the
// string conversions a real login answer carries.
StdUserInfo SampleUser()
{
    StdUserInfo i;
    i.UserID = QStringLiteral("A123456789");
    i.UserName = QStringLiteral("王小明");
    i.DepID = QStringLiteral("D07");
    i.DepName = QStringLiteral("第三救災救護大隊");
    i.Jobs = QStringLiteral("隊員,駕駛");
    i.IsAdmin = true;
    i.Safe = 1;
    i.CAM = 2;
    return i;
}

// Builds a LoginByCDC response by hand, a Result flag followed by the user record, with no server
// involved.
TROWireMessage UserAnswer()
{
    TROWireMessage m;
    m.Kind = TROMessageKind::Response;
    m.Library = QStringLiteral("StdLoginLibrary");
    m.Service = QStringLiteral("StdLoginService");
    m.Method = QStringLiteral("LoginByCDC");
    const StdUserInfo info = SampleUser();
    TROBinSerializer out(m.Params);
    out.WriteBoolean(QStringLiteral("Result"), true);
    out.WriteComplex(QStringLiteral("Info"), &info);
    return m;
}

void BM_EncodeUserInfoAnswer(benchmark::State& state)
{
    // The message is rebuilt in every iteration, so the time includes filling the record and its
    // parameters, not encoding alone.
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeWireMessage(UserAnswer()));
}
BENCHMARK(BM_EncodeUserInfoAnswer);

void BM_DecodeUserInfoAnswer(benchmark::State& state)
{
    // Encoded once outside the loop so that only decoding and reading the two values are timed.
    const QByteArray bytes = EncodeWireMessage(UserAnswer());
    for (auto _ : state) {
        const TROWireMessage m = DecodeWireMessage(bytes);
        TROBinSerializer in(m.Params);
        bool result = false;
        in.ReadBoolean(QStringLiteral("Result"), result);
        benchmark::DoNotOptimize(ReadComplexAs<StdUserInfo>(in, QStringLiteral("Info")));
    }
    // The encoded size is reported beside the time, to relate the decode cost to the message
    // length.
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_DecodeUserInfoAnswer);

// One UpdateChunk answer of 102400 bytes, the piece size the update client asks for.
void BM_CodeChunkAnswer(benchmark::State& state)
{
    TROWireMessage m;
    m.Kind = TROMessageKind::Response;
    m.Library = QStringLiteral("UpdateLibrary");
    m.Service = QStringLiteral("UpdateService");
    m.Method = QStringLiteral("UpdateChunk");
    TROBinSerializer out(m.Params);
    // A piece of 102400 bytes, with StartPos naming where the next piece would begin.
    out.WriteBinary(QStringLiteral("Result"), QByteArray(102400, 'x'));
    out.WriteInteger(QStringLiteral("StartPos"), 102400);
    // Encoded once so that the decode branch always works on the same bytes; the encode branch
    // encodes m again in each iteration.
    const QByteArray bytes = EncodeWireMessage(m);
    for (auto _ : state) {
        // Argument 0 times encoding; argument 1 times decoding plus taking the binary piece out of
        // the parameters.
        if (state.range(0) == 0) {
            benchmark::DoNotOptimize(EncodeWireMessage(m));
        } else {
            const TROWireMessage back = DecodeWireMessage(bytes);
            QByteArray piece;
            TROBinSerializer(back.Params).ReadBinary(QStringLiteral("Result"), piece);
            benchmark::DoNotOptimize(piece);
        }
    }
    // Both branches count the encoded message size per iteration, so their throughput figures
    // compare directly.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_CodeChunkAnswer)->ArgName("decode")->Arg(0)->Arg(1);

// Every client thread has its own message, channel and proxy, as every launcher does.
void BM_GetNotes(benchmark::State& state)
{
    // Declared inside the benchmark function, so each benchmark thread builds its own set.
    TROBinMessage message;
    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(LoginEndpoint(Server->BaseUrl()));
    const auto pub = CoStdLoginPubService::Create(message, channel);
    for (auto _ : state)
        benchmark::DoNotOptimize(pub->GetNotes());
    state.SetItemsProcessed(state.iterations());
}
// Real time is used because with 50 threads the CPU time of one thread says little about
// throughput; each run lasts at least three seconds.
BENCHMARK(BM_GetNotes)->Threads(1)->Threads(50)->UseRealTime()->MinTime(3);

void BM_UpdateChunk50MB(benchmark::State& state)
{
    TROBinMessage message;
    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(UpdateEndpoint(Server->BaseUrl()));
    // The second argument switches message compression on or off.
    message.SetUseCompression(state.range(1) != 0);
    const auto update = CoUpdateService::Create(message, channel);
    for (auto _ : state) {
        qint64 total = 0;
        // UpdateChunk has to move startPos on after each piece and set it to 0 after the last one;
        // if it stayed 0 the loop would end after one piece.
        qint32 startPos = 0;
        do
            total += update->UpdateChunk(QStringLiteral("big.bin"), startPos, qint32(state.range(0))).size();
        while (startPos != 0);
        // A total other than the whole file marks the run as failed instead of timing a partial
        // download.
        if (total != BigFileSize)
            state.SkipWithError("short file");
    }
    state.SetBytesProcessed(state.iterations() * qint64(BigFileSize));
}
// Compares pieces of 102400 bytes with and without compression against pieces of 1 MiB with
// compression.
BENCHMARK(BM_UpdateChunk50MB)
    ->ArgNames({"count", "compression"})
    ->Args({102400, 1})
    ->Args({102400, 0})
    ->Args({1024 * 1024, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A baseline: the same file fetched in one plain HTTP GET, without RPC framing, for comparison
// with the chunked runs.
void BM_PlainGet50MB(benchmark::State& state)
{
    for (auto _ : state) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(Server->Port()));
        socket.waitForConnected(10000);
        socket.write("GET /files/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        qint64 total = 0;
        // Reads until the server closes the connection, as Connection: close asks, or 10 seconds
        // pass without data; the total includes the HTTP head, so the check below only asks for at
        // least the file size.
        while (socket.waitForReadyRead(10000))
            total += socket.readAll().size();
        if (total < BigFileSize)
            state.SkipWithError("short file");
    }
    state.SetBytesProcessed(state.iterations() * qint64(BigFileSize));
}
BENCHMARK(BM_PlainGet50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    RegisterContracts();
    TServerFixture server;
    // Notes are set so that GetNotes returns a text of some length in multi-byte characters; four
    // copies lengthen the answer.
    if (!server.Start() ||
        !server.SetNotes(
            QStringLiteral("今日公告：十月份消防演練將於本週五上午九時舉行，請各單位準時參加。").repeated(4))) {
        fprintf(stderr, "cannot start the server: %s\n", qPrintable(server.LastError()));
        return 1;
    }
    QByteArray big(BigFileSize, Qt::Uninitialized);
    // The fixed seed 1 gives the same file on every run, and random bytes hardly compress, so
    // compression cannot shrink the download much; 50 MiB divides by 4, so fillRange writes every
    // byte.
    QRandomGenerator(1).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    server.AddUpdateFile(QStringLiteral("big.bin"), big);
    // Published only once the server is ready, before any benchmark runs.
    Server = &server;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
