#include "contracts/ServerAddress.h"

QString ServerBaseAddress()
{
    QString address = qEnvironmentVariable("VELMORA_SERVER_URL");
    if (address.isEmpty())
        address = QStringLiteral(VELMORA_SERVER_URL);
    // Every URL is formed by appending a path, so a trailing "/" would double it.
    while (address.endsWith(u'/'))
        address.chop(1);
    return address;
}

QString LoginEndpoint(const QString& baseAddress)
{
    return baseAddress + QLatin1String(LoginEndpointPath);
}

QString UpdateEndpoint(const QString& baseAddress)
{
    return baseAddress + QLatin1String(UpdateEndpointPath);
}
