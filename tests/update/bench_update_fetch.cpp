// Benchmark helper (not a test): fetches one file through UpdateChunk, as the
// update client does, a number of times, and prints the seconds of each run.
// "uncompressed" asks the server not to gzip its answers, to show that share.
//     bench_update_fetch <base address> <file name> [runs] [uncompressed]
#include "contracts/ServerAddress.h"
#include "contracts/UpdateLibrary_Intf.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"
#include "update/UpdateDownload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_update_fetch <base address> <file name> [runs]\n");
        return 2;
    }
    const int runs = std::max(1, args.value(3, QStringLiteral("5")).toInt());
    TROBinMessage message;
    message.SetUseCompression(args.value(4) != u"uncompressed");
    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(UpdateEndpoint(args.at(1)));
    const std::shared_ptr<IUpdateService> service = CoUpdateService::Create(message, channel);
    try {
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer clock;
            clock.start();
            const QByteArray content = FetchChunks(*service, args.at(2), MaxUpdateBytes());
            std::printf("%.4f %lld\n", double(clock.nsecsElapsed()) / 1e9, static_cast<long long>(content.size()));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_update_fetch: %s\n", e.what());
        return 1;
    }
    return 0;
}
