/*
 * Binds the card library's exports into the shared Lib object and gives two helpers used by the
 * tests. One helper finds the forwarding PKCS#11 module beside the library, and the other renders
 * a certificate's serial number. SerialOf calls through Lib's pointers, so Load must have
 * succeeded before it is used.
 */
#include "tests/cardlib/CardLibrary.h"

#include <QDir>
#include <QFile>
#include <array>

TCardLibrary Lib;

QString TCardLibrary::Load()
{
    if (!Library.Load(QDir(QStringLiteral(VELMORA_BIN_DIR)).filePath(QStringLiteral("HiSecure.dll"))))
        return Library.ErrorText();
// Each symbol is cast to the pointer type of the header's declaration of the same name. A missing
// export returns at once naming it, so every export after it stays null.
#define VELMORA_BIND(name)                                                                                             \
    name = reinterpret_cast<decltype(&::name)>(Library.Symbol(#name));                                                 \
    if (!name)                                                                                                         \
        return QStringLiteral("no export " #name);
    VELMORA_BIND(InitLibrary)
    VELMORA_BIND(CloseLibrary)
    VELMORA_BIND(GetSlotID)
    VELMORA_BIND(IsTokenPresent)
    VELMORA_BIND(LoginToken)
    VELMORA_BIND(LogoutToken)
    VELMORA_BIND(GetSignatureCert)
    VELMORA_BIND(GetCertSerialNumber)
    VELMORA_BIND(DER2Cert)
    VELMORA_BIND(Cert2DER)
    VELMORA_BIND(GetSubjectDN)
    VELMORA_BIND(FreeCert)
    VELMORA_BIND(GetSubjectTypeOID)
    VELMORA_BIND(GetTailOfCitizenID)
    VELMORA_BIND(GetUniformOrganizationID)
    VELMORA_BIND(GetEntityOID)
    VELMORA_BIND(GetNotBefore)
    VELMORA_BIND(GetNotAfter)
#undef VELMORA_BIND
    return {};
}

QByteArray ModulePath()
{
    return QFile::encodeName(QDir(QStringLiteral(VELMORA_BIN_DIR)).filePath(QStringLiteral("HiCOSPKCS11.dll")));
}

QByteArray SerialOf(void* cert)
{
    std::array<uint8_t, 256> buffer{};
    // Goes in as the buffer's room and comes back as the serial's byte count, which sizes the
    // result; e.g. the bytes A1 B2 C3 D4 give "a1b2c3d4". Any answer other than HS_OK, a buffer
    // too small included, gives the marker text instead.
    uint32_t length = 256;
    if (Lib.GetCertSerialNumber(cert, buffer.data(), &length) != HS_OK)
        return "(failed)";
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), int(length)).toHex();
}
