#include "update/UpdateSignature.h"

#include "update/UpdateDownload.h"

#include <QRegularExpression>
#include <memory>
#include <openssl/evp.h>

namespace {

struct TPKeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TMdCtxFree
{
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

} // namespace

QByteArray TrustedUpdateKey()
{
    QByteArray hex = qgetenv("VELMORA_UPDATE_KEY").trimmed();
    if (hex.isEmpty())
        hex = QByteArrayLiteral(VELMORA_UPDATE_KEY).trimmed();
    if (hex.isEmpty())
        return {};
    static const QRegularExpression keyText(QStringLiteral("^[0-9A-Fa-f]{%1}$").arg(UpdateKeyBytes * 2));
    if (!keyText.match(QString::fromLatin1(hex)).hasMatch())
        throw EUpdateError(
            QStringLiteral("The trusted update key is not %1 hexadecimal digits").arg(UpdateKeyBytes * 2));
    return QByteArray::fromHex(hex);
}

QByteArray UpdateSignedMessage(const QString& fileName, const QByteArray& content)
{
    // The tag keeps these signatures apart from anything else the key might sign.
    return QByteArrayLiteral("velmora-update-file") + '\0' + fileName.toUtf8() + '\0' + content;
}

bool VerifyUpdateSignature(const QByteArray& publicKey, const QString& fileName, const QByteArray& content,
                           const QByteArray& signature)
{
    if (publicKey.size() != UpdateKeyBytes || signature.size() != UpdateSignatureBytes)
        return false;
    const std::unique_ptr<EVP_PKEY, TPKeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()), UpdateKeyBytes));
    const std::unique_ptr<EVP_MD_CTX, TMdCtxFree> ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    const QByteArray message = UpdateSignedMessage(fileName, content);
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size())) == 1;
}
