#include "platform/rpc/ROProxy.h"

#include "platform/rpc/ROException.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"

#include <QHash>
#include <QUrl>
#include <mutex>

TROProxy::TROProxy(TROBinMessage& message, TROTransportChannel& channel) : FMessage(&message), FChannel(&channel) {}

TROProxy::TROProxy(std::unique_ptr<TROBinMessage> message, std::unique_ptr<TROTransportChannel> channel)
    : FOwnedMessage(std::move(message)), FOwnedChannel(std::move(channel)), FMessage(FOwnedMessage.get()),
      FChannel(FOwnedChannel.get())
{
}

TROProxy::~TROProxy() = default;

namespace {

struct TProxyRegistry
{
    std::mutex Lock;
    QHash<QString, TROProxyFactory> Classes; // by GUID text
};

TProxyRegistry& Registry()
{
    static TProxyRegistry registry;
    return registry;
}

} // namespace

void RegisterProxyClass(const TGUID& interfaceId, TROProxyFactory factory)
{
    std::lock_guard lock(Registry().Lock);
    Registry().Classes.insert(GUIDToString(interfaceId), std::move(factory));
}

void UnregisterProxyClass(const TGUID& interfaceId)
{
    std::lock_guard lock(Registry().Lock);
    Registry().Classes.remove(GUIDToString(interfaceId));
}

std::shared_ptr<TROProxy> CreateProxy(const TGUID& interfaceId, TROBinMessage& message, TROTransportChannel& channel)
{
    TROProxyFactory factory;
    {
        std::lock_guard lock(Registry().Lock);
        factory = Registry().Classes.value(GUIDToString(interfaceId));
    }
    return factory ? factory(message, channel) : nullptr;
}

std::unique_ptr<TROTransportChannel> CreateChannelForUrl(const QString& url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        throw EROException(QStringLiteral("No channel can reach the address \"%1\"").arg(url));
    auto channel = std::make_unique<TROWinInetHTTPChannel>();
    channel->SetTargetURL(url);
    return channel;
}
