/*
 * Holds the message and channel behind each proxy and keeps the registry of proxy classes, keyed
 * by the text of their interface identifier. Also picks a channel for an address by its scheme.
 */
#include "platform/rpc/ROProxy.h"

#include "platform/rpc/ROException.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"

#include "platform/rpc/RORegistry.h"

#include <QUrl>

TROProxy::TROProxy(TROBinMessage& message, TROTransportChannel& channel) : FMessage(&message), FChannel(&channel) {}

// FOwnedMessage and FOwnedChannel are declared before FMessage and FChannel, so they are already
// built when their get() values are taken here; swapping those declarations would read them before
// construction.
TROProxy::TROProxy(std::unique_ptr<TROBinMessage> message, std::unique_ptr<TROTransportChannel> channel)
    : FOwnedMessage(std::move(message)), FOwnedChannel(std::move(channel)), FMessage(FOwnedMessage.get()),
      FChannel(FOwnedChannel.get())
{}

TROProxy::~TROProxy() = default;

namespace {

TRORegistry<TROProxyFactory>& Registry() // by GUID text
{
    static TRORegistry<TROProxyFactory> registry;
    return registry;
}

} // namespace

void RegisterProxyClass(const TGUID& interfaceId, TROProxyFactory factory)
{
    Registry().Add(GUIDToString(interfaceId), std::move(factory));
}

void UnregisterProxyClass(const TGUID& interfaceId)
{
    Registry().Remove(GUIDToString(interfaceId));
}

std::shared_ptr<TROProxy> CreateProxy(const TGUID& interfaceId, TROBinMessage& message, TROTransportChannel& channel)
{
    const TROProxyFactory factory = Registry().Find(GUIDToString(interfaceId));
    return factory ? factory(message, channel) : nullptr;
}

std::unique_ptr<TROTransportChannel> CreateChannelForUrl(const QString& url)
{
    // The scheme is compared in lower case, so "HTTPS" passes; an address without a scheme yields
    // an empty one and is refused.
    const QString scheme = QUrl(url).scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        throw EROException(QStringLiteral("No channel can reach the address \"%1\"").arg(url));
    auto channel = std::make_unique<TROWinInetHTTPChannel>();
    channel->SetTargetURL(url);
    return channel;
}
