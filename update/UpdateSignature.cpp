/*
 * Builds and checks the detached signatures of downloaded update files. TrustedUpdateKey supplies
 * the public key, the caller hashes the file with UpdateContentDigest, and VerifyUpdateSignature
 * unwraps the signature file, rebuilds the signed message from the bare name and the digest, and
 * hands both to VerifyEd25519. UpdateSignatureFile and UpdateSignatureFromFile undo each other
 * around the magic prefix.
 */
#include "update/UpdateSignature.h"

#include "update/Ed25519Verify.h"
#include "update/UpdateDownload.h"

#include <QCryptographicHash>
#include <QRegularExpression>

QByteArray TrustedUpdateKey()
{
    // The environment variable wins over the build setting; trimming keeps a trailing newline or
    // space from failing the pattern below.
    QByteArray hex = qgetenv("VELMORA_UPDATE_KEY").trimmed();
    if (hex.isEmpty())
        hex = QByteArrayLiteral(VELMORA_UPDATE_KEY).trimmed();
    if (hex.isEmpty())
        return {};
    // Exactly 64 hexadecimal digits (32 key bytes times two), anchored at both ends; static so the
    // pattern is compiled once.
    static const QRegularExpression keyText(QStringLiteral("^[0-9A-Fa-f]{%1}$").arg(UpdateKeyBytes * 2));
    if (!keyText.match(QString::fromLatin1(hex)).hasMatch())
        throw EUpdateError(
            QStringLiteral("The trusted update key is not %1 hexadecimal digits").arg(UpdateKeyBytes * 2));
    // The text was checked above, so every digit pair becomes one byte and the result is always 32
    // bytes.
    return QByteArray::fromHex(hex);
}

QByteArray UpdateContentDigest(QByteArrayView content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha512);
}

QByteArray UpdateSignedMessage(const QString& fileName, QByteArrayView digest)
{
    // The tag keeps these signatures apart from anything else the key signs,
    // the first format's (the file's own bytes after the name) included.
    return QByteArrayLiteral("velmora-update-file-sha512") + '\0' + fileName.toUtf8() + '\0' + digest.toByteArray();
}

QByteArray UpdateSignatureFile(QByteArrayView signature)
{
    return QByteArray(UpdateSignatureMagic, UpdateSignatureMagicBytes) + signature.toByteArray();
}

QByteArray UpdateSignatureFromFile(QByteArrayView file)
{
    // Anything but exactly magic plus 64 bytes, the old format included, gives an empty signature,
    // which VerifyUpdateSignature then refuses by its size.
    if (file.size() != UpdateSignatureFileBytes || !file.startsWith(QByteArrayView(UpdateSignatureMagic)))
        return {};
    return file.sliced(UpdateSignatureMagicBytes).toByteArray();
}

bool IsOldUpdateSignatureFile(QByteArrayView file)
{
    // Size alone decides: a new-format file is always longer than 64 bytes, so the two cannot be
    // confused.
    return file.size() == UpdateSignatureBytes;
}

bool VerifyUpdateSignature(const QByteArray& publicKey, const QString& fileName, QByteArrayView digest,
                           QByteArrayView signatureFile)
{
    const QByteArray signature = UpdateSignatureFromFile(signatureFile);
    // All three sizes are checked before the message is built, so a wrong key, digest or signature
    // answers false without reaching the library.
    if (publicKey.size() != UpdateKeyBytes || signature.size() != UpdateSignatureBytes ||
        digest.size() != UpdateDigestBytes)
        return false;
    return VerifyEd25519(publicKey, UpdateSignedMessage(fileName, digest), signature);
}
