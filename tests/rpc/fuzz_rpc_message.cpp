// libFuzzer target for the message decoder on both sides: the bytes are an
// answer read by the client proxies, and a request run by the server's
// dispatcher over the real services. Any crash or sanitizer report is a
// finding; every error must surface as an exception answer or an Exception.
#include "contracts/RegisterContracts.h"
#include "contracts/StdLoginLibrary_Intf.h"
#include "contracts/UpdateLibrary_Intf.h"
#include "contracts/VersionSupport_Intf.h"
#include "platform/rpc/RODispatcher.h"
#include "server/Services.h"
#include "server/Store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

// Answers every call with the fuzzer's bytes.
class TReplayChannel : public TROTransportChannel
{
public:
    QByteArray Answer;
    QByteArray Dispatch(const QByteArray&, bool, qint64) override { return Answer; }
    QString TargetURL() const override { return QStringLiteral("replay:"); }
};

struct TWorld
{
    QTemporaryDir Dir;
    std::unique_ptr<TStore> Store;
    TRODispatcher Login;
    TRODispatcher Update;

    TWorld()
    {
        RegisterContracts();
        const QString store = Dir.filePath(QStringLiteral("store.db"));
        TStore::Create(store);
        Store = std::make_unique<TStore>(store);
        const QString folder = Dir.filePath(QStringLiteral("update"));
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QStringLiteral("a.exe")));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(3000, 'a'));
        file.close();
        AddLoginServices(Login, *Store);
        AddVersionSupportService(Login, *Store);
        AddUpdateService(Update, folder);
    }
};

TWorld* World = nullptr;

void RunClient(const QByteArray& answer)
{
    TReplayChannel channel;
    channel.Answer = answer;
    TROBinMessage message;
    std::unique_ptr<StdUserInfo> info;
    qint32 startPos = 0;
    const auto attempt = [](auto call) {
        try {
            call();
        } catch (const Exception&) {
        }
    };
    attempt([&] { CoStdLoginService::Create(message, channel)->IsLogIn(info); });
    attempt([&] { CoStdLoginService::Create(message, channel)->LoginByCDC("a", "b", info); });
    attempt([&] { CoStdLoginPubService::Create(message, channel)->GetNotes(); });
    attempt([&] { CoUpdateService::Create(message, channel)->UpdateChunk("a.exe", startPos, 10); });
    attempt([&] { CoVersionSupportService::Create(message, channel)->SysDate(); });
    if (message.HasCallState())
        std::abort(); // the call state must be released on every path
}

void RunServer(const QByteArray& request)
{
    for (const TRODispatcher* dispatcher : {&World->Login, &World->Update}) {
        const QByteArray answer = dispatcher->Dispatch(request);
        try {
            const TROWireMessage decoded = DecodeWireMessage(answer);
            if (decoded.Kind == TROMessageKind::Request)
                std::abort();
        } catch (const Exception&) {
            std::abort(); // the server must always answer with a well-formed message
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    World = new TWorld; // lives for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    RunClient(bytes);
    RunServer(bytes);
    return 0;
}
