#pragma once

#include "cardlib/HiSecure/HiSecure.h"
#include "platform/os/Library.h"

#include <QString>

// The card library's exports, bound by name as any user binds them.
struct TCardLibrary
{
    TLibrary Library;
#define VELMORA_EXPORT_FIELD(name) decltype(&::name) name = nullptr;
    VELMORA_EXPORT_FIELD(InitLibrary)
    VELMORA_EXPORT_FIELD(CloseLibrary)
    VELMORA_EXPORT_FIELD(GetSlotID)
    VELMORA_EXPORT_FIELD(IsTokenPresent)
    VELMORA_EXPORT_FIELD(LoginToken)
    VELMORA_EXPORT_FIELD(LogoutToken)
    VELMORA_EXPORT_FIELD(GetSignatureCert)
    VELMORA_EXPORT_FIELD(GetCertSerialNumber)
    VELMORA_EXPORT_FIELD(DER2Cert)
    VELMORA_EXPORT_FIELD(Cert2DER)
    VELMORA_EXPORT_FIELD(GetSubjectDN)
    VELMORA_EXPORT_FIELD(FreeCert)
    VELMORA_EXPORT_FIELD(GetSubjectTypeOID)
    VELMORA_EXPORT_FIELD(GetTailOfCitizenID)
    VELMORA_EXPORT_FIELD(GetUniformOrganizationID)
    VELMORA_EXPORT_FIELD(GetEntityOID)
    VELMORA_EXPORT_FIELD(GetNotBefore)
    VELMORA_EXPORT_FIELD(GetNotAfter)
#undef VELMORA_EXPORT_FIELD

    // Loads the build's HiSecure.dll and binds every export; the first failure as text.
    QString Load();
};

// The build's library, the forwarding module beside it.
extern TCardLibrary Lib;
QByteArray ModulePath();

// A parsed certificate, freed when it ends.
struct TCert
{
    void* Handle = nullptr;
    TCert() = default;
    TCert(const TCert&) = delete;
    TCert& operator=(const TCert&) = delete;
    ~TCert() { Lib.FreeCert(Handle); }
};

// The serial number's bytes in hex, or "(failed)".
QByteArray SerialOf(void* cert);
