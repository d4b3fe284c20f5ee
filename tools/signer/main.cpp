// velmora-signer --key <private key PEM> <folder>
//     writes "<file>.sig", the Ed25519 signature of the file's name and the
//     SHA-512 of its bytes, beside every regular file of the folder: a file
//     renamed after signing no longer holds, so sign the folder under the names
//     the workstations ask for. Symbolic links are skipped (the server does not
//     serve them) and named on the error output.
// velmora-signer --key <private key PEM> --public-key
//     prints the public key in the form of the VELMORA_UPDATE_KEY setting.
//
// The private key stays outside the repository and the update folder; make one
// with "openssl genpkey -algorithm ed25519 -out <file>".
#include "tools/signer/UpdateSigning.h"
#include "update/UpdateDownload.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const qsizetype keyAt = args.indexOf(QStringLiteral("--key"));
    if (keyAt < 0 || keyAt + 1 >= args.size() || args.size() != 3) {
        std::fprintf(stderr, "usage: velmora-signer --key <private key PEM> (<folder> | --public-key)\n");
        return 2;
    }
    QStringList rest = args;
    rest.remove(keyAt, 2);
    try {
        const TUpdateSigningKey key = TUpdateSigningKey::FromPemFile(args.at(keyAt + 1));
        if (rest.first() == u"--public-key") {
            std::printf("%s\n", qPrintable(key.PublicKeyHex()));
            return 0;
        }
        const TSignedFolder done = SignUpdateFolder(key, rest.first());
        for (const QString& name : done.Signed)
            std::printf("signed %s\n", qPrintable(name));
        for (const QString& name : done.Skipped)
            std::fprintf(stderr, "velmora-signer: skipped %s: a symbolic link, which the server does not serve\n",
                         qPrintable(name));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-signer: %s\n", e.what());
        return 1;
    }
}
