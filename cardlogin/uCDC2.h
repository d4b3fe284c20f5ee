#pragma once

#include "cardlib/HiSecure/HiSecure.h"
#include "platform/os/Library.h"
#include "platform/rtl/OleDate.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// The only door to the card library "HiSecure.dll": loads it, binds its
// exports, initialises it over its PKCS#11 module, closes and unloads it again
// when the object ends, and finds the reader slot holding a card. Every
// library failure becomes an Exception with a fixed message.
class TBaseCDC
{
public:
    TBaseCDC();
    virtual ~TBaseCDC();
    TBaseCDC(const TBaseCDC&) = delete;
    TBaseCDC& operator=(const TBaseCDC&) = delete;

    static constexpr int32_t NoSlot = 999;

protected:
    // True when a slot holding a card was found; slotIDNum then indexes it.
    bool FindTokenSlot();
    [[noreturn]] void LibraryError() const;
    [[noreturn]] void NotInstalledError(const QString& fileName) const;

    PKCS11 p11{};
    decltype(&::InitLibrary) _InitLibrary = nullptr;
    decltype(&::CloseLibrary) _CloseLibrary = nullptr;
    decltype(&::GetSlotID) _GetSlotID = nullptr;
    decltype(&::IsTokenPresent) _IsTokenPresent = nullptr;
    decltype(&::LoginToken) _LoginToken = nullptr;
    decltype(&::LogoutToken) _LogoutToken = nullptr;
    decltype(&::GetSignatureCert) _GetSignatureCert = nullptr;
    decltype(&::GetCertSerialNumber) _GetCertSerialNumber = nullptr;
    decltype(&::DER2Cert) _DER2Cert = nullptr;
    decltype(&::Cert2DER) _Cert2DER = nullptr;
    decltype(&::GetSubjectDN) _GetSubjectDN = nullptr;
    decltype(&::GetCert) _GetCert = nullptr;
    decltype(&::FreeCert) _FreeCert = nullptr;
    decltype(&::GetSubjectTypeOID) _GetSubjectTypeOID = nullptr;
    decltype(&::GetTailOfCitizenID) _GetTailOfCitizenID = nullptr;
    decltype(&::GetUniformOrganizationID) _GetUniformOrganizationID = nullptr;
    decltype(&::GetEntityOID) _GetEntityOID = nullptr;
    decltype(&::GetNotBefore) _GetNotBefore = nullptr;
    decltype(&::GetNotAfter) _GetNotAfter = nullptr;
    decltype(&::BasicSign) _BasicSign = nullptr;
    decltype(&::BasicVerify) _BasicVerify = nullptr;
    decltype(&::GetCertPublicKey) _GetCertPublicKey = nullptr;
    decltype(&::FreeKey) _FreeKey = nullptr;
    decltype(&::GetSignatureKey) _GetSignatureKey = nullptr;
    decltype(&::OCSPCheckCert) _OCSPCheckCert = nullptr;
    TLibrary hHiSecure;
    std::array<uint32_t, 10> slotID{};
    int32_t slotIDNum = NoSlot;
    void* sig_cert = nullptr;

private:
    void Bind();
    void Close() noexcept;
};

// The card checks of a login: is a usable card in the reader and whose is it,
// is its certificate valid today, does the PIN open it. Every check goes to
// the card afresh, so a card pulled or swapped is noticed at the next call.
class TCDCLogin : public TBaseCDC
{
public:
    TCDCLogin() = default;

    TDateTime CardDate() const { return FCardDate; }   // start of validity, UTC + 8 hours
    TDateTime LimitDate() const { return FLimitDate; } // end of validity, UTC + 8 hours
    int CardType() const { return FCardType; }
    const QString& CardID() const { return FCardID; }
    const QString& CardName() const { return FCardName; }
    const QString& CardSerialNumber() const { return FCardSerialNumber; }

    bool CheckCardType(bool bShowMessage = false);
    bool CheckValid();
    // sPin: 8-bit text in the program's code page; the caller owns and wipes it.
    bool VerifyUserPIN(const QByteArray& sPin, bool bLogout = true, bool bShowMessage = true);

private:
    void OpenCard();
    bool ReadSignatureCert();
    void CloseCard();
    void ReleaseCard() noexcept;
    QString ReadText(decltype(&::GetSubjectTypeOID) reader);
    TDateTime ReadTime(decltype(&::GetNotBefore) reader);

    TDateTime FCardDate = 0;
    TDateTime FLimitDate = 0;
    int32_t FCardType = 0;
    QString FCardID;
    QString FCardName;
    QString FCardSerialNumber;
};
