/*
 * Wraps an Ed25519 private key held in OpenSSL for signing update files. A key is either generated
 * or read from PEM, and it can be written back as PEM or give its raw public key. Sign builds a
 * message from a file name and a digest with UpdateSignedMessage, signs it in one call, and wraps
 * the signature with UpdateSignatureFile. SignUpdateFolder runs this over the plain files of a
 * folder and writes each result beside its file. Each OpenSSL object lives in a unique_ptr with a
 * matching deleter, so it is freed even when an EUpdateError is thrown.
 */
#include "tools/signer/UpdateSigning.h"

#include "update/UpdateDownload.h"
#include "update/UpdateSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// Deleters for unique_ptr, so each OpenSSL object is freed on every path out, including a throw.
struct TBioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct TMdCtxFree
{
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct TPKeyCtxFree
{
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

const unsigned char* Bytes(QByteArrayView data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

} // namespace

void TUpdateSigningKey::TFree::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}

TUpdateSigningKey TUpdateSigningKey::Generate()
{
    const std::unique_ptr<EVP_PKEY_CTX, TPKeyCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1)
        throw EUpdateError(QStringLiteral("Cannot make an Ed25519 key"));
    return TUpdateSigningKey(key);
}

TUpdateSigningKey TUpdateSigningKey::FromPemFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EUpdateError(QStringLiteral("Cannot read the key file \"%1\": %2").arg(path, file.errorString()));
    const QByteArray pem = file.readAll();
    const std::unique_ptr<BIO, TBioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    // The key is wrapped before the type check, so a key of the wrong type is freed when the throw
    // unwinds result.
    TUpdateSigningKey result(key);
    if (!key || EVP_PKEY_id(key) != EVP_PKEY_ED25519)
        throw EUpdateError(QStringLiteral("\"%1\" holds no Ed25519 private key").arg(path));
    return result;
}

QByteArray TUpdateSigningKey::PublicKey() const
{
    // OpenSSL reports through length how many bytes it wrote, and the buffer is trimmed to that
    // count. For Ed25519 that is 32.
    QByteArray raw(UpdateKeyBytes, Qt::Uninitialized);
    size_t length = size_t(raw.size());
    if (EVP_PKEY_get_raw_public_key(FKey.get(), reinterpret_cast<unsigned char*>(raw.data()), &length) != 1)
        throw EUpdateError(QStringLiteral("Cannot read the public key"));
    raw.resize(qsizetype(length));
    return raw;
}

QString TUpdateSigningKey::PublicKeyHex() const
{
    return QString::fromLatin1(PublicKey().toHex());
}

QByteArray TUpdateSigningKey::PrivateKeyPem() const
{
    const std::unique_ptr<BIO, TBioFree> bio(BIO_new(BIO_s_mem()));
    // No cipher or passphrase is given, so the PEM holds the private key unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), FKey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw EUpdateError(QStringLiteral("Cannot write the private key"));
    char* data = nullptr;
    // data points into the BIO's own memory, so it is copied into the QByteArray before the BIO is
    // freed at scope exit.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, qsizetype(length));
}

QByteArray TUpdateSigningKey::Sign(const QString& fileName, QByteArrayView digest) const
{
    const QByteArray message = UpdateSignedMessage(fileName, digest);
    const std::unique_ptr<EVP_MD_CTX, TMdCtxFree> ctx(EVP_MD_CTX_new());
    QByteArray signature(UpdateSignatureBytes, Qt::Uninitialized);
    size_t length = size_t(signature.size());
    // A digest of the wrong length is refused before any signing. Ed25519 takes no separate digest
    // algorithm and signs the whole message in a single call, which is why the digest type is null
    // and EVP_DigestSign is used instead of update and final steps.
    if (digest.size() != UpdateDigestBytes || !ctx ||
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, FKey.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, Bytes(message),
                       size_t(message.size())) != 1)
        throw EUpdateError(QStringLiteral("Cannot sign"));
    signature.resize(qsizetype(length));
    return UpdateSignatureFile(signature);
}

QByteArray TUpdateSigningKey::SignContent(const QString& fileName, QByteArrayView content) const
{
    return Sign(fileName, UpdateContentDigest(content));
}

TSignedFolder SignUpdateFolder(const TUpdateSigningKey& key, const QString& folder)
{
    TSignedFolder result;
    const QDir dir(folder);
    if (!dir.exists())
        throw EUpdateError(QStringLiteral("No folder \"%1\"").arg(folder));
    const QString suffix = QLatin1String(UpdateSignatureSuffix);
    // Only files directly in the folder are signed, in name order. Existing signature files are
    // passed over so a second run does not sign them, and symbolic links are recorded as skipped
    // rather than followed.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        const QString name = info.fileName();
        if (name.endsWith(suffix))
            continue;
        if (info.isSymLink()) {
            result.Skipped << name;
            continue;
        }
        QFile file(info.filePath());
        QCryptographicHash hash(QCryptographicHash::Sha512);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file) || file.error() != QFileDevice::NoError)
            throw EUpdateError(QStringLiteral("Cannot read \"%1\": %2").arg(file.fileName(), file.errorString()));
        // QSaveFile replaces the target only on commit, so a failed write leaves any earlier
        // signature in place. A throw stops the loop, and the files before it stay signed.
        QSaveFile signature(file.fileName() + suffix);
        // The signature covers only the bare file name with the SHA-512 digest, not the folder
        // path.
        const QByteArray bytes = key.Sign(name, hash.result());
        if (!signature.open(QIODevice::WriteOnly) || signature.write(bytes) != bytes.size() || !signature.commit())
            throw EUpdateError(
                QStringLiteral("Cannot write \"%1\": %2").arg(signature.fileName(), signature.errorString()));
        result.Signed << name;
    }
    return result;
}
