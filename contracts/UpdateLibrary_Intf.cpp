/*
 * Client-side proxy for the update service. Each method starts a request that names the library,
 * the interface and the method, and writes its arguments under fixed field names. It then
 * dispatches the request and reads the named results back from the same message. Create and the
 * registered factory both build this proxy from a message and a transport channel. Registration
 * and removal are keyed by the interface's ID.
 */
#include "contracts/UpdateLibrary_Intf.h"

namespace {
// Made once from the Latin-1 name constant and shared by every request in this file.
const QString LibraryName = QString::fromLatin1(UpdateLibrary_LibraryName);
}

bool TUpdateService_Proxy::UpdateCheck(const QString& FileName, const QString& Version)
{
    TROBinMessage& message = Message();
    TROTransportChannel& channel = Channel();
    TROCallScope call(message);
    message.InitializeRequestMessage(channel, LibraryName, GetInterfaceName(), QStringLiteral("UpdateCheck"));
    message.Serializer().WriteAnsiString(QStringLiteral("FileName"), FileName);
    message.Serializer().WriteAnsiString(QStringLiteral("Version"), Version);
    message.Dispatch();
    bool result = false;
    message.Serializer().ReadBoolean(QStringLiteral("Result"), result);
    return result;
}

QByteArray TUpdateService_Proxy::UpdateClient(const QString& FileName)
{
    TROBinMessage& message = Message();
    TROTransportChannel& channel = Channel();
    TROCallScope call(message);
    message.InitializeRequestMessage(channel, LibraryName, GetInterfaceName(), QStringLiteral("UpdateClient"));
    message.Serializer().WriteAnsiString(QStringLiteral("FileName"), FileName);
    message.Dispatch();
    QByteArray result;
    message.Serializer().ReadBinary(QStringLiteral("Result"), result);
    return result;
}

qint32 TUpdateService_Proxy::UpdateSize(const QString& FileName)
{
    TROBinMessage& message = Message();
    TROTransportChannel& channel = Channel();
    TROCallScope call(message);
    message.InitializeRequestMessage(channel, LibraryName, GetInterfaceName(), QStringLiteral("UpdateSize"));
    message.Serializer().WriteAnsiString(QStringLiteral("FileName"), FileName);
    message.Dispatch();
    qint32 result = 0;
    message.Serializer().ReadInteger(QStringLiteral("Result"), result);
    return result;
}

QByteArray TUpdateService_Proxy::UpdateChunk(const QString& FileName, qint32& StartPos, qint32 Count)
{
    TROBinMessage& message = Message();
    TROTransportChannel& channel = Channel();
    TROCallScope call(message);
    message.InitializeRequestMessage(channel, LibraryName, GetInterfaceName(), QStringLiteral("UpdateChunk"));
    message.Serializer().WriteAnsiString(QStringLiteral("FileName"), FileName);
    // StartPos goes out as a request field and is later overwritten from the reply's StartPos
    // field. The caller's variable therefore carries the position into the next call.
    message.Serializer().WriteInteger(QStringLiteral("StartPos"), StartPos);
    message.Serializer().WriteInteger(QStringLiteral("Count"), Count);
    message.Dispatch();
    QByteArray result;
    message.Serializer().ReadBinary(QStringLiteral("Result"), result);
    message.Serializer().ReadInteger(QStringLiteral("StartPos"), StartPos);
    return result;
}

std::shared_ptr<IUpdateService> CoUpdateService::Create(TROBinMessage& aMessage, TROTransportChannel& aTransportChannel)
{
    return std::make_shared<TUpdateService_Proxy>(aMessage, aTransportChannel);
}

void RegisterUpdateLibrary()
{
    // Registers a factory under the same ID that UnregisterUpdateLibrary removes. The factory
    // builds the same proxy that CoUpdateService::Create returns.
    RegisterProxyClass(IID_IUpdateService, [](TROBinMessage& m, TROTransportChannel& c) {
        return std::make_shared<TUpdateService_Proxy>(m, c);
    });
}

void UnregisterUpdateLibrary()
{
    UnregisterProxyClass(IID_IUpdateService);
}
