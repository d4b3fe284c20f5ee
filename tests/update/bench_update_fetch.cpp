// Benchmark helper (not a test): downloads one file as the update client
// does (UpdateSize, then UpdateChunk with pieces in flight, streamed into a
// temporary file that replaces the target, its signature checked when
// VELMORA_UPDATE_KEY is set), a number of times, and prints
// the seconds and bytes of each run. "uncompressed" asks the server not to
// gzip its answers, to show that share; "proxy" fetches one piece at a time
// through the service proxy into memory, as the client did before.
//     bench_update_fetch <base address> <file name> [runs] [uncompressed] [proxy]
#include "contracts/ServerAddress.h"
#include "contracts/UpdateLibrary_Intf.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"
#include "update/UpdateDownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_update_fetch <base address> <file name> [runs] [uncompressed] [proxy]\n");
        return 2;
    }
    const int runs = std::max(1, args.value(3, QStringLiteral("5")).toInt());
    TROBinMessage message;
    const QStringList modes = args.mid(4);
    message.SetUseCompression(!modes.contains(QStringLiteral("uncompressed")));
    const bool proxy = modes.contains(QStringLiteral("proxy"));
    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(UpdateEndpoint(args.at(1)));
    const std::shared_ptr<IUpdateService> service = CoUpdateService::Create(message, channel);
    const QTemporaryDir folder;
    const QString name = args.at(2);
    try {
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer clock;
            clock.start();
            if (proxy) {
                const QByteArray content = FetchChunks(*service, name, MaxUpdateBytes());
                std::printf("%.4f %lld\n", double(clock.nsecsElapsed()) / 1e9, static_cast<long long>(content.size()));
                continue;
            }
            const qint32 size = service->UpdateSize(name);
            const qint64 received =
                DownloadUpdate(message, channel, *service, QDir(folder.path()).filePath(name), name, size);
            std::printf("%.4f %lld\n", double(clock.nsecsElapsed()) / 1e9, static_cast<long long>(received));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_update_fetch: %s\n", e.what());
        return 1;
    }
    return 0;
}
