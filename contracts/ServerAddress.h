#pragma once

#include <QString>

// The server base address: scheme and host, no path, no trailing "/". A build
// setting (VELMORA_SERVER_URL) that the environment variable of the same name overrides.
QString ServerBaseAddress();

inline constexpr char LoginEndpointPath[] = "/TAVOLoginSvrISAPI.dll/bin";
inline constexpr char UpdateEndpointPath[] = "/UpdateISAPI.dll/bin";

// The login endpoint (login, public login and version support services) and
// the update endpoint (update service) under a base address.
QString LoginEndpoint(const QString& baseAddress = ServerBaseAddress());
QString UpdateEndpoint(const QString& baseAddress = ServerBaseAddress());
