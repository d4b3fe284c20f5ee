/*
 * Builds SoftHSM2 test tokens with a shell script, at most once per process for each distinct
 * argument list, into a process-wide temporary folder. Make copies that template into the
 * fixture's own folder and writes a SoftHSM configuration naming the copy's tokens. It sets
 * SOFTHSM2_CONF and VELMORA_PKCS11_MODULE, saving their earlier state on the first call so the
 * destructor can restore or unset them. RemoveCard and InsertCard empty and refill the copy's
 * tokens folder from the template Make recorded, so InsertCard needs a successful Make first.
 */
#include "tests/testsupport/TokenFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>

namespace {

QString Script()
{
    return QStringLiteral(VELMORA_SOURCE_DIR "/scripts/make-test-token.sh");
}

bool RunScript(const QStringList& arguments, QString* error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), QStringList{Script()} + arguments);
    // The script gets up to two minutes. A timeout, crash or non-zero exit fails, and the error
    // carries the merged output of both channels.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("make-test-token.sh failed: ") + QString::fromUtf8(process.readAll());
        return false;
    }
    return true;
}

// Tokens made in this process, by their script arguments.
QString TemplateFor(const QStringList& arguments, QString* error)
{
    // These statics live until the process ends, so a template made for one fixture serves every
    // later fixture with the same arguments.
    static QTemporaryDir root;
    static QHash<QString, QString> made;
    const QString key = arguments.join(u'\x1f');
    if (const auto it = made.constFind(key); it != made.constEnd())
        return *it;
    // Folders are numbered by how many templates exist: 0, then 1, and so on. A failed run adds no
    // entry, so the next attempt reuses its number.
    const QString folder = root.filePath(QString::number(made.size()));
    if (!RunScript(QStringList{QStringLiteral("--dir"), folder} + arguments, error))
        return {};
    made.insert(key, folder);
    return folder;
}

// Each target is the destination plus the entry's path with the source prefix cut off: from /a,
// entry /a/tokens/x goes to to + /tokens/x. The first failed mkpath or copy stops the walk.
// QFile::copy never overwrites an existing file.
bool CopyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(source, target))
            return false;
    }
    return true;
}

// had tells an unset variable from one set to an empty value, so the variable goes back to exactly
// its earlier state.
void Restore(const char* name, bool had, const QByteArray& value)
{
    if (had)
        qputenv(name, value);
    else
        qunsetenv(name);
}

} // namespace

// An empty field adds no option, leaving the script's default; NoCertificate adds a bare flag.
QStringList TTokenOptions::Arguments() const
{
    QStringList arguments;
    auto add = [&](const char* option, const QString& value) {
        if (!value.isEmpty())
            arguments << QString::fromLatin1(option) << value;
    };
    add("--subject", Subject);
    add("--subject-type", SubjectType);
    add("--citizen-tail", CitizenTail);
    add("--org-id", OrgId);
    add("--entity-oid", EntityOid);
    add("--not-before", NotBefore);
    add("--not-after", NotAfter);
    add("--serial", Serial);
    add("--decoy-subject", DecoySubject);
    if (NoCertificate)
        arguments << QStringLiteral("--no-cert");
    return arguments;
}

TTokenFixture::TTokenFixture(TTokenOptions options) : FOptions(std::move(options)) {}

TTokenFixture::~TTokenFixture()
{
    // Only a fixture whose Make reached the environment step has anything to restore.
    if (FApplied) {
        Restore("SOFTHSM2_CONF", FHadConf, FOldConf);
        Restore("VELMORA_PKCS11_MODULE", FHadModule, FOldModule);
    }
}

QString TTokenFixture::SoftHsmModule()
{
    for (const char* candidate :
         {"/usr/lib/softhsm/libsofthsm2.so", "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so"}) {
        if (QFile::exists(QString::fromLatin1(candidate)))
            return QString::fromLatin1(candidate);
    }
    return {};
}

QString TTokenFixture::ConfigPath() const
{
    return FDir.filePath(QStringLiteral("softhsm2.conf"));
}

QString TTokenFixture::CertificatePath() const
{
    return FDir.filePath(QStringLiteral("cert.der"));
}

bool TTokenFixture::Make()
{
    // Checked before the script runs, so a missing SoftHSM2 is reported as such.
    if (SoftHsmModule().isEmpty()) {
        FError = QStringLiteral("SoftHSM2 is not installed (scripts/install-deps.sh installs it)");
        return false;
    }
    const QString source = TemplateFor(FOptions.Arguments(), &FError);
    if (source.isEmpty())
        return false;
    // Recorded for InsertCard, which refills the tokens folder from it.
    FTemplate = source;
    if (!FDir.isValid() || !CopyTree(source, FDir.path())) {
        FError = QStringLiteral("cannot copy the token into ") + FDir.path();
        return false;
    }
    QFile config(ConfigPath());
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        FError = QStringLiteral("cannot write ") + ConfigPath();
        return false;
    }
    // The tokendir names the copy, so PIN failures and other token changes stay out of the shared
    // template and other fixtures.
    config.write("directories.tokendir = " + QFile::encodeName(FDir.filePath(QStringLiteral("tokens"))) +
                 "\nobjectstore.backend = file\nlog.level = ERROR\nslots.removable = false\n");
    config.close();
    // The earlier values are saved only on the first Make. A second Make would otherwise record
    // this fixture's own settings as the ones to restore.
    if (!FApplied) {
        FHadConf = qEnvironmentVariableIsSet("SOFTHSM2_CONF");
        FOldConf = qgetenv("SOFTHSM2_CONF");
        FHadModule = qEnvironmentVariableIsSet("VELMORA_PKCS11_MODULE");
        FOldModule = qgetenv("VELMORA_PKCS11_MODULE");
        FApplied = true;
    }
    qputenv("SOFTHSM2_CONF", QFile::encodeName(ConfigPath()));
    qputenv("VELMORA_PKCS11_MODULE", QFile::encodeName(SoftHsmModule()));
    return true;
}

void TTokenFixture::RemoveCard()
{
    QDir tokens(FDir.filePath(QStringLiteral("tokens")));
    tokens.removeRecursively();
    // The empty folder is made again so the tokendir named in the configuration still exists.
    QDir().mkpath(tokens.path());
}

bool TTokenFixture::InsertCard()
{
    RemoveCard();
    const QString tokens = QStringLiteral("/tokens");
    // Fails when Make never recorded a template; RemoveCard has emptied the folder either way.
    return !FTemplate.isEmpty() && CopyTree(FTemplate + tokens, FDir.path() + tokens);
}
