#pragma once

#include "platform/rpc/ROProxy.h"

#include <memory>

// The update library: files offered by the update service, fetched whole or in pieces.
inline constexpr char UpdateLibrary_LibraryName[] = "UpdateLibrary";
inline const TGUID IID_IUpdateService = *StringToGUID(QStringLiteral("{F716D777-44FC-4FE1-8846-A5A3F6354161}"));

class IUpdateService
{
public:
    virtual ~IUpdateService() = default;
    // True when the server holds a newer copy of the file than Version.
    virtual bool UpdateCheck(const QString& FileName, const QString& Version) = 0;
    virtual QByteArray UpdateClient(const QString& FileName) = 0;
    virtual qint32 UpdateSize(const QString& FileName) = 0;
    // At most Count bytes from StartPos; StartPos becomes where the next piece
    // starts, or 0 after the last piece.
    virtual QByteArray UpdateChunk(const QString& FileName, qint32& StartPos, qint32 Count) = 0;
};

class TUpdateService_Proxy : public TROProxy, public IUpdateService
{
public:
    using TROProxy::TROProxy;
    QString GetInterfaceName() const override { return QStringLiteral("UpdateService"); }
    bool UpdateCheck(const QString& FileName, const QString& Version) override;
    QByteArray UpdateClient(const QString& FileName) override;
    qint32 UpdateSize(const QString& FileName) override;
    QByteArray UpdateChunk(const QString& FileName, qint32& StartPos, qint32 Count) override;
};

class CoUpdateService
{
public:
    static std::shared_ptr<IUpdateService> Create(TROBinMessage& aMessage, TROTransportChannel& aTransportChannel);
};

void RegisterUpdateLibrary();
void UnregisterUpdateLibrary();
