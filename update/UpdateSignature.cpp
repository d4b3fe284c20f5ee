#include "update/UpdateSignature.h"

#include "update/Ed25519Verify.h"
#include "update/UpdateDownload.h"

#include <QRegularExpression>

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
    return VerifyEd25519(publicKey, UpdateSignedMessage(fileName, content), signature);
}
