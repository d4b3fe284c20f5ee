/*
 * Declares the version support contract: an abstract interface, a proxy that implements it over
 * the remote-call base, a creator that returns it as a shared pointer, and the pair of functions
 * that register and remove the proxy's factory.
 */
#pragma once

#include "platform/rpc/ROProxy.h"
#include "platform/rtl/OleDate.h"

#include <memory>

// The version support library: the server's service version and clock.
inline constexpr char VersionSupport_LibraryName[] = "VersionSupport";
inline const TGUID IID_IVersionSupportService = *StringToGUID(QStringLiteral("{D46F3AF2-0F15-4758-8AC7-C58FDFFCF99C}"));

class IVersionSupportService
{
public:
    virtual ~IVersionSupportService() = default;
    virtual double SupportVersion() = 0;
    virtual TDateTime SysDate() = 0;
};

class TVersionSupportService_Proxy : public TROProxy, public IVersionSupportService
{
public:
    using TROProxy::TROProxy;
    // Sent with the library name in every request this proxy makes.
    QString GetInterfaceName() const override { return QStringLiteral("VersionSupportService"); }
    double SupportVersion() override;
    TDateTime SysDate() override;
};

class CoVersionSupportService
{
public:
    static std::shared_ptr<IVersionSupportService> Create(TROBinMessage& aMessage,
                                                          TROTransportChannel& aTransportChannel);
};

void RegisterVersionSupport();
void UnregisterVersionSupport();
