/*
 * Implements the client side of the login library: the user record's copy and wire format, the
 * call proxies of the two services, their factories and the registry steps. The record's 17 fields
 * are described once in a table of member pointers. That table is built at compile time twice,
 * once in declared order and once in byte-wise name order, and every record method walks one of
 * these tables instead of naming the fields. Each proxy call opens a call scope on the message,
 * writes the request, dispatches it and reads the answer in a fixed order.
 */
#include "contracts/StdLoginLibrary_Intf.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

const QString LibraryName = QString::fromLatin1(StdLoginLibrary_LibraryName);

// One field of the record: its name and where it lives (exactly one member is set).
struct TField
{
    const char* Name;
    QString StdUserInfo::*Text;
    bool StdUserInfo::*Flag;
    qint32 StdUserInfo::*Right;
};

constexpr TField Text(const char* name, QString StdUserInfo::*m)
{
    return {name, m, nullptr, nullptr};
}
constexpr TField Flag(const char* name, bool StdUserInfo::*m)
{
    return {name, nullptr, m, nullptr};
}
constexpr TField Right(const char* name, qint32 StdUserInfo::*m)
{
    return {name, nullptr, nullptr, m};
}

using S = StdUserInfo;
// Entries 0 to 7 are the five texts and the three flags. The nine rights from StdUserRights fill
// entries 8 to 16, because 8 plus 9 is exactly 17.
constexpr std::array<TField, 17> Declared()
{
    std::array<TField, 17> fields{Text("UserID", &S::UserID),   Text("UserName", &S::UserName),
                                  Text("DepID", &S::DepID),     Text("DepName", &S::DepName),
                                  Text("Jobs", &S::Jobs),       Flag("SysAdmin", &S::SysAdmin),
                                  Flag("IsAdmin", &S::IsAdmin), Flag("IsDepAdmin", &S::IsDepAdmin)};
    for (size_t r = 0; r < StdUserRights.size(); ++r)
        fields[8 + r] = Right(StdUserRights[r].Name, StdUserRights[r].Field);
    return fields;
}
// The binary message's order: by name, byte by byte.
constexpr std::array<TField, 17> Sorted()
{
    std::array<TField, 17> fields = Declared();
    // Names compare as string_view, byte by byte, so uppercase sorts before lowercase and a prefix
    // sorts before its longer forms: CAM, CBM, CDM, CEM, DepID, DepName, IsAdmin, IsDepAdmin,
    // Jobs, Safe, SafeFC, SafeGV, SafeIB, SafeMap, SysAdmin, UserID, UserName.
    std::sort(fields.begin(), fields.end(),
              [](const TField& a, const TField& b) { return std::string_view(a.Name) < std::string_view(b.Name); });
    return fields;
}
constexpr std::array<TField, 17> DeclaredOrder = Declared();
constexpr std::array<TField, 17> SortedOrder = Sorted();

const std::array<TField, 17>& FieldOrder(const TROSerializer& serializer)
{
    return serializer.StrictOrder() ? DeclaredOrder : SortedOrder;
}

} // namespace

void StdUserInfo::Assign(const TROComplexType& source)
{
    // Copies the base part first. The fields are copied only when the source is itself a
    // StdUserInfo; otherwise they keep their current values.
    TROComplexType::Assign(source);
    if (const auto* info = dynamic_cast<const StdUserInfo*>(&source)) {
        for (const TField& f : DeclaredOrder) {
            if (f.Text)
                this->*f.Text = info->*f.Text;
            else if (f.Flag)
                this->*f.Flag = info->*f.Flag;
            else
                this->*f.Right = info->*f.Right;
        }
    }
}

void StdUserInfo::ReadComplex(TROSerializer& serializer)
{
    for (const TField& f : FieldOrder(serializer)) {
        const QString name = QString::fromLatin1(f.Name);
        try {
            if (f.Text) {
                // Each read goes into a local copy that starts with the current value. The member
                // is written only after the read returns, so a field that fails to read keeps its
                // old value.
                QString value = this->*f.Text;
                serializer.ReadAnsiString(name, value);
                this->*f.Text = value;
            } else if (f.Flag) {
                bool value = this->*f.Flag;
                serializer.ReadBoolean(name, value);
                this->*f.Flag = value;
            } else {
                qint32 value = this->*f.Right;
                serializer.ReadInteger(name, value);
                this->*f.Right = value;
            }
        } catch (const Exception& e) {
            throw EROException(
                QStringLiteral("Exception \"%1\" with message \"%2\" happens during reading field \"%3\".")
                    .arg(ExceptionClassName(e), e.Message(), name));
        }
    }
}

void StdUserInfo::WriteComplex(TROSerializer& serializer) const
{
    // Only a strict-order serializer is given the class name before the fields.
    if (serializer.StrictOrder())
        serializer.ChangeClass(ClassName());
    for (const TField& f : FieldOrder(serializer)) {
        const QString name = QString::fromLatin1(f.Name);
        if (f.Text)
            serializer.WriteAnsiString(name, this->*f.Text);
        else if (f.Flag)
            serializer.WriteBoolean(name, this->*f.Flag);
        else
            serializer.WriteInteger(name, this->*f.Right);
    }
}

bool TStdLoginService_Proxy::LoginByCDC(const QString& UserID, const QString& UserName,
                                        std::unique_ptr<StdUserInfo>& Info)
{
    TROBinMessage& message = Message();
    TROTransportChannel& channel = Channel();
    // Info is emptied before anything is sent, so a call that throws leaves the caller with no
    // record.
    Info.reset();
    // The scope is held for the whole call, from setting up the request through reading the
    // answer.
    TROCallScope call(message);
    message.InitializeRequestMessage(channel, LibraryName, GetInterfaceName(), QStringLiteral("LoginByCDC"));
    message.Serializer().WriteAnsiString(QStringLiteral("UserID"), UserID);
    message.Serializer().WriteAnsiString(QStringLiteral("UserName"), UserName);
    message.Dispatch();
    bool result = false;
    // The answer is read in a fixed order: Result first, then the Info record.
    message.Serializer().ReadBoolean(QStringLiteral("Result"), result);
    Info = ReadComplexAs<StdUserInfo>(message.Serializer(), QStringLiteral("Info"));
    return result;
}

void TStdLoginService_Proxy::LogOut()
{
    TROBinMessage& message = Message();
    TROTransportChannel& channel = Channel();
    TROCallScope call(message);
    message.InitializeRequestMessage(channel, LibraryName, GetInterfaceName(), QStringLiteral("LogOut"));
    message.Dispatch();
}

bool TStdLoginService_Proxy::IsLogIn(std::unique_ptr<StdUserInfo>& Info)
{
    TROBinMessage& message = Message();
    TROTransportChannel& channel = Channel();
    Info.reset();
    TROCallScope call(message);
    message.InitializeRequestMessage(channel, LibraryName, GetInterfaceName(), QStringLiteral("IsLogIn"));
    message.Dispatch();
    bool result = false;
    message.Serializer().ReadBoolean(QStringLiteral("Result"), result);
    Info = ReadComplexAs<StdUserInfo>(message.Serializer(), QStringLiteral("Info"));
    return result;
}

QString TStdLoginPubService_Proxy::GetNotes()
{
    TROBinMessage& message = Message();
    TROTransportChannel& channel = Channel();
    TROCallScope call(message);
    message.InitializeRequestMessage(channel, LibraryName, GetInterfaceName(), QStringLiteral("GetNotes"));
    message.Dispatch();
    QString result;
    // The notes are read as a Unicode string, unlike the ANSI strings of the user record and of
    // LoginByCDC's arguments.
    message.Serializer().ReadUnicodeString(QStringLiteral("Result"), result);
    return result;
}

std::shared_ptr<IStdLoginService> CoStdLoginService::Create(TROBinMessage& aMessage,
                                                            TROTransportChannel& aTransportChannel)
{
    return std::make_shared<TStdLoginService_Proxy>(aMessage, aTransportChannel);
}

std::shared_ptr<IStdLoginService> CoStdLoginService::Create(const QUrl& aUri)
{
    // The URL form converts the address to text and goes through the string form.
    return Create(aUri.toString());
}

std::shared_ptr<IStdLoginService> CoStdLoginService::Create(const QString& aUrl)
{
    // The proxy gets a new binary message and the channel that CreateChannelForUrl chooses for the
    // address.
    return std::make_shared<TStdLoginService_Proxy>(std::make_unique<TROBinMessage>(), CreateChannelForUrl(aUrl));
}

std::shared_ptr<IStdLoginPubService> CoStdLoginPubService::Create(TROBinMessage& aMessage,
                                                                  TROTransportChannel& aTransportChannel)
{
    return std::make_shared<TStdLoginPubService_Proxy>(aMessage, aTransportChannel);
}

std::shared_ptr<IStdLoginPubService> CoStdLoginPubService::Create(const QUrl& aUri)
{
    return Create(aUri.toString());
}

std::shared_ptr<IStdLoginPubService> CoStdLoginPubService::Create(const QString& aUrl)
{
    return std::make_shared<TStdLoginPubService_Proxy>(std::make_unique<TROBinMessage>(), CreateChannelForUrl(aUrl));
}

void RegisterStdLoginLibrary()
{
    // Each class is registered under the same name that its ClassName returns, so the two names
    // must be kept in step.
    RegisterROClass<StdUserInfo>(QStringLiteral("StdUserInfo"));
    RegisterExceptionClass<ENotLogin>(QStringLiteral("ENotLogin"));
    RegisterProxyClass(IID_IStdLoginService, [](TROBinMessage& m, TROTransportChannel& c) {
        return std::make_shared<TStdLoginService_Proxy>(m, c);
    });
    RegisterProxyClass(IID_IStdLoginPubService, [](TROBinMessage& m, TROTransportChannel& c) {
        return std::make_shared<TStdLoginPubService_Proxy>(m, c);
    });
}

void UnregisterStdLoginLibrary()
{
    // Removes the same four entries, in the same order in which they were added.
    UnregisterROClass(QStringLiteral("StdUserInfo"));
    UnregisterExceptionClass(QStringLiteral("ENotLogin"));
    UnregisterProxyClass(IID_IStdLoginService);
    UnregisterProxyClass(IID_IStdLoginPubService);
}
