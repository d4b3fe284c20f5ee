/*
 * Copies the chosen card library files from the build tree into the running program's folder and
 * records each copy, so Remove (also run by the destructor) deletes only those files. Install
 * first removes any earlier copies and refuses a program folder that is the shared test folder or
 * the build's bin folder. It stops at the first copy that fails; the copies made before it stay
 * listed, so they are still removed later.
 */
#include "tests/testsupport/CardLibraryFixture.h"

#include "tests/testsupport/TestProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Folder of one fake card build variant; an empty variant gives the base fake folder itself, and
// cleanPath folds the ".." away.
QString FakeFolder(const QString& variant)
{
    return QDir::cleanPath(BinDir() + QStringLiteral("/../tests/fakecard/") + variant);
}

} // namespace

TCardLibraryFixture::~TCardLibraryFixture()
{
    Remove();
}

bool TCardLibraryFixture::Install(TKind kind)
{
    Remove();
    const QString programFolder = QCoreApplication::applicationDirPath();
    // Comparing QFileInfo objects compares the resolved paths, so a differently spelled path to
    // either shared folder still matches.
    if (QFileInfo(programFolder) == QFileInfo(BinDir() + QStringLiteral("/../tests/bin")) ||
        QFileInfo(programFolder) == QFileInfo(BinDir())) {
        FError = QStringLiteral("the test program needs a program folder of its own");
        return false;
    }
    QStringList sources;
    switch (kind) {
    case TKind::Real:
        sources << BinPath(QStringLiteral("HiSecure.dll")) << BinPath(QStringLiteral("HiCOSPKCS11.dll"));
        break;
    case TKind::Fake:
        sources << FakeFolder(QString()) + QStringLiteral("/HiSecure.dll");
        break;
    case TKind::FakeWithoutLogout:
        sources << FakeFolder(QStringLiteral("no-logout")) + QStringLiteral("/HiSecure.dll");
        break;
    case TKind::FakeWithoutOcsp:
        sources << FakeFolder(QStringLiteral("no-ocsp")) + QStringLiteral("/HiSecure.dll");
        break;
    }
    for (const QString& source : sources) {
        const QString target = QDir(programFolder).filePath(QFileInfo(source).fileName());
        // QFile::copy does not overwrite an existing file, so any leftover copy at the target must
        // go first.
        QFile::remove(target);
        if (!QFile::copy(source, target)) {
            FError = QStringLiteral("cannot copy ") + source + QStringLiteral(" to ") + target;
            return false;
        }
        // A target is listed only after its copy succeeded.
        FInstalled << target;
    }
    return true;
}

void TCardLibraryFixture::Remove()
{
    for (const QString& file : std::as_const(FInstalled))
        QFile::remove(file);
    FInstalled.clear();
}
