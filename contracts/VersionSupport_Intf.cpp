/*
 * Client-side proxy for the version support service. Neither call takes arguments, so each request
 * is dispatched right after it is initialised, and the single Result field is read from the reply.
 */
#include "contracts/VersionSupport_Intf.h"

namespace {
const QString LibraryName = QString::fromLatin1(VersionSupport_LibraryName);
}

double TVersionSupportService_Proxy::SupportVersion()
{
    TROBinMessage& message = Message();
    TROTransportChannel& channel = Channel();
    TROCallScope call(message);
    message.InitializeRequestMessage(channel, LibraryName, GetInterfaceName(), QStringLiteral("SupportVersion"));
    message.Dispatch();
    double result = 0;
    message.Serializer().ReadDouble(QStringLiteral("Result"), result);
    return result;
}

// The reply is read with the date-time reader into the run-time's TDateTime type.
TDateTime TVersionSupportService_Proxy::SysDate()
{
    TROBinMessage& message = Message();
    TROTransportChannel& channel = Channel();
    TROCallScope call(message);
    message.InitializeRequestMessage(channel, LibraryName, GetInterfaceName(), QStringLiteral("SysDate"));
    message.Dispatch();
    TDateTime result = 0;
    message.Serializer().ReadDateTime(QStringLiteral("Result"), result);
    return result;
}

std::shared_ptr<IVersionSupportService> CoVersionSupportService::Create(TROBinMessage& aMessage,
                                                                        TROTransportChannel& aTransportChannel)
{
    return std::make_shared<TVersionSupportService_Proxy>(aMessage, aTransportChannel);
}

void RegisterVersionSupport()
{
    // Registration and removal use the same interface ID. The factory matches
    // CoVersionSupportService::Create.
    RegisterProxyClass(IID_IVersionSupportService, [](TROBinMessage& m, TROTransportChannel& c) {
        return std::make_shared<TVersionSupportService_Proxy>(m, c);
    });
}

void UnregisterVersionSupport()
{
    UnregisterProxyClass(IID_IVersionSupportService);
}
