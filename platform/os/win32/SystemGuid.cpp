/*
 * Fills a GUID from the system's generator, copying it field by field; a failed call returns its
 * HRESULT as the error code.
 */
#include "platform/os/SystemGuid.h"

#include <objbase.h>

int CreateSystemGuid(TGUID& guid)
{
    GUID g{};
    const HRESULT hr = ::CoCreateGuid(&g);
    if (FAILED(hr))
        return int(hr);
    guid.D1 = quint32(g.Data1);
    guid.D2 = quint16(g.Data2);
    guid.D3 = quint16(g.Data3);
    for (int i = 0; i < 8; ++i)
        guid.D4[i] = quint8(g.Data4[i]);
    return 0;
}
