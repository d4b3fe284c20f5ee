#include "update/uFileVersion.h"

#include "platform/os/FileVersionInfo.h"
#include "platform/os/Process.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The libraries and programs the updater checks are named by bare file names,
// which the workstation's loader finds beside the program first.
QString ResolveFile(const QString& fileName)
{
    if (!fileName.isEmpty() && !fileName.contains(u'/')) {
        const QString local = QDir(ProgramFolder()).filePath(fileName);
        if (QFileInfo::exists(local))
            return local;
    }
    return fileName;
}

const QString& Part(const QStringList& parts, qsizetype index)
{
    if (index < 0 || index >= parts.size())
        throw EListError::IndexOutOfBounds(index);
    return parts.at(index);
}

} // namespace

QString FileVersionText(const QString& fileName)
{
    const auto version = ReadFileVersion(ResolveFile(fileName));
    return version ? VersionText(*version) : QString();
}

QString VersionText(const TFileVersion& v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

bool IsNewerVersion(const QString& a, const QString& b)
{
    const bool differ = a != b;
    if (!differ || b.isEmpty())
        return differ;
    // An empty text has no parts at all (not one empty part).
    const QStringList partsA = a.isEmpty() ? QStringList() : a.split(u'.');
    const QStringList partsB = b.split(u'.');
    for (qsizetype i = 0; i < 4; ++i) {
        const int numberA = StrToInt(Part(partsA, i));
        const int numberB = StrToInt(Part(partsB, i));
        if (numberA > numberB)
            return true;
        if (numberA < numberB)
            return false;
    }
    return differ;
}
