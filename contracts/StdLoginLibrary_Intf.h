#pragma once

#include "platform/rpc/ROComplexType.h"
#include "platform/rpc/ROException.h"
#include "platform/rpc/ROProxy.h"

#include <QUrl>
#include <array>
#include <memory>

// The login library: the login and public login services, the user record and
// the not-logged-in error.
inline constexpr char StdLoginLibrary_LibraryName[] = "StdLoginLibrary";
inline const TGUID IID_IStdLoginService = *StringToGUID(QStringLiteral("{152CF0B3-26E6-4F84-9923-760B4830FC8C}"));
inline const TGUID IID_IStdLoginPubService = *StringToGUID(QStringLiteral("{FC17CBD3-7DFD-439B-A15F-F82AB8822CF0}"));

// The user record: five texts, three flags and nine rights.
class StdUserInfo : public TROComplexType
{
public:
    QString UserID;
    QString UserName;
    QString DepID;
    QString DepName;
    QString Jobs;
    bool SysAdmin = false;
    bool IsAdmin = false;
    bool IsDepAdmin = false;
    qint32 Safe = 0;
    qint32 CAM = 0;
    qint32 CBM = 0;
    qint32 CDM = 0;
    qint32 CEM = 0;
    qint32 SafeIB = 0;
    qint32 SafeMap = 0;
    qint32 SafeGV = 0;
    qint32 SafeFC = 0;

    QString ClassName() const override { return QStringLiteral("StdUserInfo"); }
    void Assign(const TROComplexType& source) override;
    // Strict order: the fields as declared; otherwise sorted by name, which is
    // what the binary message uses. A field that fails to read is named in the
    // EROException that replaces the error.
    void ReadComplex(TROSerializer& serializer) override;
    void WriteComplex(TROSerializer& serializer) const override;
};

// The nine rights of the user record in their declared order, by the names
// the wire, the server's store and its admin commands use.
struct TUserRight
{
    const char* Name;
    qint32 StdUserInfo::*Field;
};
inline constexpr std::array<TUserRight, 9> StdUserRights{{{"Safe", &StdUserInfo::Safe},
                                                          {"CAM", &StdUserInfo::CAM},
                                                          {"CBM", &StdUserInfo::CBM},
                                                          {"CDM", &StdUserInfo::CDM},
                                                          {"CEM", &StdUserInfo::CEM},
                                                          {"SafeIB", &StdUserInfo::SafeIB},
                                                          {"SafeMap", &StdUserInfo::SafeMap},
                                                          {"SafeGV", &StdUserInfo::SafeGV},
                                                          {"SafeFC", &StdUserInfo::SafeFC}}};

// The server's answer to a call that needs a live login session.
class ENotLogin : public EROException
{
public:
    using EROException::EROException;
    QString ClassName() const override { return QStringLiteral("ENotLogin"); }
};

class IStdLoginService
{
public:
    virtual ~IStdLoginService() = default;
    // Info is emptied before the call and holds the answer's record (owned by the caller).
    virtual bool LoginByCDC(const QString& UserID, const QString& UserName, std::unique_ptr<StdUserInfo>& Info) = 0;
    virtual void LogOut() = 0;
    virtual bool IsLogIn(std::unique_ptr<StdUserInfo>& Info) = 0;
};

class IStdLoginPubService
{
public:
    virtual ~IStdLoginPubService() = default;
    virtual QString GetNotes() = 0;
};

class TStdLoginService_Proxy : public TROProxy, public IStdLoginService
{
public:
    using TROProxy::TROProxy;
    QString GetInterfaceName() const override { return QStringLiteral("StdLoginService"); }
    bool LoginByCDC(const QString& UserID, const QString& UserName, std::unique_ptr<StdUserInfo>& Info) override;
    void LogOut() override;
    bool IsLogIn(std::unique_ptr<StdUserInfo>& Info) override;
};

class TStdLoginPubService_Proxy : public TROProxy, public IStdLoginPubService
{
public:
    using TROProxy::TROProxy;
    QString GetInterfaceName() const override { return QStringLiteral("StdLoginPubService"); }
    QString GetNotes() override;
};

// Factories. The message and channel forms use the caller's objects, which
// must outlive the proxy; the address forms make their own, chosen by address.
class CoStdLoginService
{
public:
    static std::shared_ptr<IStdLoginService> Create(TROBinMessage& aMessage, TROTransportChannel& aTransportChannel);
    static std::shared_ptr<IStdLoginService> Create(const QUrl& aUri);
    static std::shared_ptr<IStdLoginService> Create(const QString& aUrl);
};

class CoStdLoginPubService
{
public:
    static std::shared_ptr<IStdLoginPubService> Create(TROBinMessage& aMessage, TROTransportChannel& aTransportChannel);
    static std::shared_ptr<IStdLoginPubService> Create(const QUrl& aUri);
    static std::shared_ptr<IStdLoginPubService> Create(const QString& aUrl);
};

// The module's start-up and end steps: the record class, the error class and
// the two proxy classes, in that order.
void RegisterStdLoginLibrary();
void UnregisterStdLoginLibrary();
