/*
 * Runs each contract module's start-up step. The end steps run in reverse order, so the last
 * module registered is the first one removed.
 */
#include "contracts/RegisterContracts.h"

#include "contracts/StdLoginLibrary_Intf.h"
#include "contracts/UpdateLibrary_Intf.h"
#include "contracts/VersionSupport_Intf.h"

void RegisterContracts()
{
    RegisterStdLoginLibrary();
    RegisterUpdateLibrary();
    RegisterVersionSupport();
}

void UnregisterContracts()
{
    UnregisterVersionSupport();
    UnregisterUpdateLibrary();
    UnregisterStdLoginLibrary();
}
