/*
 * Drives the card checks through the card library's C entry points, which are loaded at run time.
 * TBaseCDC loads the library, binds its functions and initialises it with the PKCS#11 module, and
 * closes both again on failure or destruction; FindTokenSlot picks the first slot holding a card.
 * TCDCLogin builds on it: CheckCardType opens the card, reads the signature certificate's serial,
 * type, ID, validity and holder name into its fields and closes the card, and VerifyUserPIN reruns
 * that check and the date check before presenting a PIN.
 */
#include "cardlogin/uCDC2.h"

#include "cardlogin/CardLoginLog.h"
#include "cardlogin/MessageBox.h"
#include "cardlogin/subject/CardSubject.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"

#include <QStringList>

namespace {

const QString CardLibraryFile = QStringLiteral("HiSecure.dll");
constexpr const char* Pkcs11ModuleFile = "HiCOSPKCS11.dll";
// Size of every text, serial and subject buffer handed to the library.
constexpr int TextBufferSize = 256;

} // namespace

// ---- TBaseCDC ---------------------------------------------------------------

TBaseCDC::TBaseCDC()
{
    if (!hHiSecure.Load(CardLibraryFile)) {
        qCDebug(lcCardLogin) << "card library not loaded:" << hHiSecure.ErrorText();
        NotInstalledError(CardLibraryFile);
    }
    // A constructor that throws never reaches its destructor, so Close must undo a half-made
    // object here.
    try {
        Bind();
        const int32_t result = _InitLibrary(Pkcs11ModuleFile, &p11);
        if (result != 0) {
            qCDebug(lcCardLogin) << "InitLibrary:" << Qt::hex << uint32_t(result);
            LibraryError();
        }
    } catch (...) {
        Close();
        throw;
    }
}

TBaseCDC::~TBaseCDC()
{
    Close();
}

void TBaseCDC::Bind()
{
    auto bind = [this](auto& field, const char* name) {
        // The symbol is cast to the field's own pointer type; a missing entry point leaves the
        // field null.
        field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(hHiSecure.Symbol(name));
    };
    bind(_InitLibrary, "InitLibrary");
    bind(_CloseLibrary, "CloseLibrary");
    bind(_GetSlotID, "GetSlotID");
    bind(_IsTokenPresent, "IsTokenPresent");
    bind(_LoginToken, "LoginToken");
    bind(_LogoutToken, "LogoutToken");
    bind(_GetSignatureCert, "GetSignatureCert");
    bind(_GetCertSerialNumber, "GetCertSerialNumber");
    bind(_DER2Cert, "DER2Cert");
    bind(_Cert2DER, "Cert2DER");
    bind(_GetSubjectDN, "GetSubjectDN");
    bind(_GetSubjectTypeOID, "GetSubjectTypeOID");
    bind(_GetTailOfCitizenID, "GetTailOfCitizenID");
    bind(_GetUniformOrganizationID, "GetUniformOrganizationID");
    bind(_GetEntityOID, "GetEntityOID");
    bind(_GetNotBefore, "GetNotBefore");
    bind(_GetNotAfter, "GetNotAfter");
    bind(_GetCert, "GetCert");
    bind(_FreeCert, "FreeCert");
    bind(_BasicSign, "BasicSign");
    bind(_BasicVerify, "BasicVerify");
    bind(_GetCertPublicKey, "GetCertPublicKey");
    bind(_FreeKey, "FreeKey");
    bind(_GetSignatureKey, "GetSignatureKey");
    bind(_OCSPCheckCert, "OCSPCheckCert");
    // A library lacking an entry point the checks call cannot be used; the
    // nine that are never called may be missing.
    const bool complete = _InitLibrary && _CloseLibrary && _GetSlotID && _IsTokenPresent && _LoginToken &&
                          _LogoutToken && _GetSignatureCert && _GetCertSerialNumber && _GetSubjectDN &&
                          _GetSubjectTypeOID && _GetTailOfCitizenID && _GetUniformOrganizationID && _GetEntityOID &&
                          _GetNotBefore && _GetNotAfter && _FreeCert;
    if (!complete) {
        qCDebug(lcCardLogin) << "card library lacks an entry point";
        LibraryError();
    }
}

void TBaseCDC::Close() noexcept
{
    if (_CloseLibrary)
        _CloseLibrary(&p11);
    // Nulled so a repeated Close never calls CloseLibrary twice.
    _CloseLibrary = nullptr;
    hHiSecure.Unload();
}

bool TBaseCDC::FindTokenSlot()
{
    // count goes in as the array's capacity and comes back as the number of slots found; the loop
    // also stays inside the array should it come back larger.
    uint32_t count = uint32_t(slotID.size());
    if (_GetSlotID(&p11, slotID.data(), &count) != 0)
        LibraryError();
    // slotIDNum is an index into slotID, not a slot number; NoSlot marks none found.
    slotIDNum = NoSlot;
    for (uint32_t i = 0; i < count && i < slotID.size(); ++i) {
        // Only an answer of 1 counts as a card in the slot.
        if (_IsTokenPresent(&p11, slotID[i]) == 1) {
            slotIDNum = int32_t(i);
            break;
        }
    }
    return slotIDNum != NoSlot;
}

void TBaseCDC::LibraryError() const
{
    // Always throws; callers go on as if it never returns.
    throw Exception(QStringLiteral("無法正常使用憑證管理工具"));
}

void TBaseCDC::NotInstalledError(const QString& fileName) const
{
    throw Exception(QStringLiteral("未安裝憑證管理工具:") + fileName);
}

// ---- TCDCLogin --------------------------------------------------------------

bool TCDCLogin::CheckCardType(bool bShowMessage)
{
    // Cleared first so a failed check leaves no earlier card's data.
    FCardType = 0;
    FCardID.clear();
    FCardName.clear();
    FCardSerialNumber.clear();
    if (!FindTokenSlot()) {
        if (bShowMessage)
            throw Exception(QStringLiteral("請確認讀卡機已正確安裝，憑證卡片已可正常讀取。"));
        return false;
    }
    bool result = false;
    try {
        OpenCard();
        // Without a signature certificate the check fails quietly.
        result = sig_cert ? ReadSignatureCert() : false;
    } catch (...) {
        // The card is not left open behind a failed read.
        ReleaseCard();
        throw;
    }
    // CloseCard, unlike ReleaseCard, throws when freeing or logout fails.
    CloseCard();
    return result;
}

bool TCDCLogin::CheckValid()
{
    // A time before the certificate's start means the workstation clock is taken to be wrong.
    if (Now() < FCardDate) {
        ShowMessage(QStringLiteral("系統日期有誤:"));
        return false;
    }
    if (Date() > FLimitDate) {
        ShowMessage(QStringLiteral("卡片使用期限逾期:") + FormatDateTime(QStringLiteral("yyyy/mm/dd"), FLimitDate));
        return false;
    }
    return true;
}

bool TCDCLogin::VerifyUserPIN(const QByteArray& sPin, bool bLogout, bool bShowMessage)
{
    // Reading the card again refreshes slotIDNum and the dates CheckValid uses; a true result
    // guarantees that a slot was found.
    if (!CheckCardType(false) || !CheckValid())
        return false;
    uint32_t statusWord = 0;
    const int32_t result = _LoginToken(&p11, slotID[slotIDNum], sPin.constData(), &statusWord);
    if (result == 0) {
        if (bLogout && _LogoutToken(&p11) != 0)
            LibraryError();
        return true;
    }
    qCDebug(lcCardLogin) << "PIN refused:" << Qt::hex << uint32_t(result) << statusWord;
    if (!bShowMessage)
        return false;
    switch (result) {
    case HS_PIN_INCORRECT:
        // Other status words under HS_PIN_INCORRECT show no message.
        if (statusWord == HS_SW_PIN_TWO_LEFT)
            ShowMessage(QStringLiteral("密碼錯誤，剩餘兩次機會"));
        else if (statusWord == HS_SW_PIN_ONE_LEFT)
            ShowMessage(QStringLiteral("密碼錯誤，剩餘一次機會"));
        break;
    case HS_PIN_LOCKED:
        ShowMessage(QStringLiteral("密碼錯誤，卡片已鎖卡"));
        break;
    case HS_PIN_LEN_RANGE:
        ShowMessage(QStringLiteral("PIN碼長度必須是6~8碼間，不可太長或太短"));
        break;
    default:
        // Shown as a decimal number: HS_SW_UNKNOWN (0x6F00) shows 28416.
        ShowMessage(QString::number(int32_t(statusWord)));
        break;
    }
    return false;
}

void TCDCLogin::OpenCard()
{
    uint32_t statusWord = 0;
    // No PIN is passed here; any failure throws through LibraryError.
    if (_LoginToken(&p11, slotID[slotIDNum], nullptr, &statusWord) != 0)
        LibraryError();
    if (_GetSignatureCert(&p11, &sig_cert) != 0)
        LibraryError();
}

// Both steps run even when the first fails, so the card is never left open.
void TCDCLogin::CloseCard()
{
    const int32_t freed = _FreeCert(sig_cert);
    // Cleared before logout so no later ReleaseCard frees the certificate again.
    sig_cert = nullptr;
    const int32_t closed = _LogoutToken(&p11);
    if (freed != 0 || closed != 0)
        LibraryError();
}

void TCDCLogin::ReleaseCard() noexcept
{
    // Results are ignored, as this runs while another exception is already leaving.
    if (sig_cert)
        _FreeCert(sig_cert);
    sig_cert = nullptr;
    _LogoutToken(&p11);
}

QString TCDCLogin::ReadText(decltype(&::GetSubjectTypeOID) reader)
{
    std::array<char, TextBufferSize> buffer{};
    uint32_t length = TextBufferSize;
    if (reader(sig_cert, buffer.data(), &length) != 0)
        LibraryError();
    // The whole buffer counts, whatever length came back.
    return TrimCardText(FromAnsi(QByteArray(buffer.data(), TextBufferSize)));
}

TDateTime TCDCLogin::ReadTime(decltype(&::GetNotBefore) reader)
{
    HiSecureTime time{};
    if (reader(sig_cert, &time) != 0)
        LibraryError();
    // tm_mon counts from 0 and tm_year from 1900; the eight hours added below turn 16:00 into
    // midnight of the next day.
    const QString text = QString::asprintf("%.4d/%.2d/%.2d %.2d:%.2d:%.2d", time.tm_year + 1900, time.tm_mon + 1,
                                           time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    // The certificate's UTC as Taiwan time, whatever the workstation's zone.
    return StrToDateTime(text) + 8.0 / 24.0;
}

bool TCDCLogin::ReadSignatureCert()
{
    std::array<uint8_t, TextBufferSize> serial{};
    uint32_t length = TextBufferSize;
    if (_GetCertSerialNumber(sig_cert, serial.data(), &length) != 0)
        LibraryError();
    // Two lower-case hex digits per byte: bytes 0A FF give "0aff".
    for (uint32_t i = 0; i < length && i < serial.size(); ++i)
        FCardSerialNumber += QString::asprintf("%.2x", serial[i]);

    FCardType = CardTypeOf(ReadText(_GetSubjectTypeOID));
    // The result depends on the type alone; the ID, dates and name are read whatever it is.
    const bool result = FCardType != 0;
    // Types outside 1, 2-4 and 10-24 leave FCardID empty.
    if (FCardType == 1)
        FCardID = ReadText(_GetTailOfCitizenID);
    else if (FCardType >= 2 && FCardType <= 4)
        FCardID = ReadText(_GetUniformOrganizationID);
    else if (FCardType >= 10 && FCardType <= 24)
        FCardID = ReadText(_GetEntityOID);

    FCardDate = ReadTime(_GetNotBefore);
    FLimitDate = ReadTime(_GetNotAfter);

    std::array<char, TextBufferSize> subject{};
    length = TextBufferSize;
    if (_GetSubjectDN(sig_cert, HS_DN_UTF8, subject.data(), &length) != 0)
        LibraryError();
    // Called from CheckCardType, FCardName is empty here; SplitSubject stops at the first zero of
    // the whole 256-byte decode.
    FCardName =
        CardDisplayName(FCardName + SubjectValues(TrimCardText(QString::fromUtf8(subject.data(), TextBufferSize))));
    return result;
}
