#pragma once

#include "platform/rpc/RODispatcher.h"

#include <QString>
#include <QStringList>

class TStore;

// The login endpoint's services (login, public login, version support) and
// the update endpoint's service, added to their dispatchers. The store and the
// folder must outlive the dispatchers.
void AddLoginServices(TRODispatcher& dispatcher, TStore& store);
void AddVersionSupportService(TRODispatcher& dispatcher, TStore& store);
void AddUpdateService(TRODispatcher& dispatcher, const QString& updateFolder);

// The full path of a file the update folder offers, or empty when it offers
// none by that name; a name that is not a bare file name raises EROException.
QString FindUpdateFile(const QString& updateFolder, const QString& fileName);
// The same, raising EROException when the folder offers no such file. A name
// offered is one that leads to a regular file inside the folder (links too).
QString ResolveUpdateFile(const QString& updateFolder, const QString& fileName);

// The files of the update folder that carry no file version (signatures
// aside): UpdateCheck offers them only to clients that send no version.
QStringList UnversionedUpdateFiles(const QString& updateFolder);

// The largest piece one UpdateChunk answer carries, whatever Count asks for.
inline constexpr qint32 MaxChunkSize = 16 * 1024 * 1024;
