#include "platform/os/SystemGuid.h"

#include <QRandomGenerator>

int CreateSystemGuid(TGUID& guid)
{
    // A version 4 (random) GUID, as the system's generator makes them.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char*>(words), sizeof words);
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    guid = *BytesToGUID(bytes);
    return 0;
}
