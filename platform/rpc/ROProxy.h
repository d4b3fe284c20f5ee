#pragma once

#include "platform/rpc/ROBinMessage.h"
#include "platform/rpc/ROTransportChannel.h"
#include "platform/rtl/Guid.h"

#include <functional>
#include <memory>

// The base of every service proxy: the message and channel its calls go
// through. A proxy made over a caller's message and channel uses them as they
// are (no copy per call) and must be released before them; one made over an
// address owns the pair the registry chose for it.
class TROProxy
{
public:
    TROProxy(TROBinMessage& message, TROTransportChannel& channel);
    TROProxy(std::unique_ptr<TROBinMessage> message, std::unique_ptr<TROTransportChannel> channel);
    virtual ~TROProxy();
    TROProxy(const TROProxy&) = delete;
    TROProxy& operator=(const TROProxy&) = delete;

    // The service name the calls are addressed to.
    virtual QString GetInterfaceName() const = 0;

    TROBinMessage& Message() const { return *FMessage; }
    TROTransportChannel& Channel() const { return *FChannel; }

private:
    std::unique_ptr<TROBinMessage> FOwnedMessage;
    std::unique_ptr<TROTransportChannel> FOwnedChannel;
    TROBinMessage* FMessage;
    TROTransportChannel* FChannel;
};

// Proxy classes by interface identifier.
using TROProxyFactory = std::function<std::shared_ptr<TROProxy>(TROBinMessage&, TROTransportChannel&)>;
void RegisterProxyClass(const TGUID& interfaceId, TROProxyFactory factory);
void UnregisterProxyClass(const TGUID& interfaceId);
// Empty when no class is registered under the identifier.
std::shared_ptr<TROProxy> CreateProxy(const TGUID& interfaceId, TROBinMessage& message, TROTransportChannel& channel);

// The channel for an address: http and https reach the HTTP channel, whose
// target the address becomes. Raises EROException for any other scheme.
std::unique_ptr<TROTransportChannel> CreateChannelForUrl(const QString& url);
