#pragma once

// The release side of signed updates: an Ed25519 private key that signs the
// files put into the update folder. Only the signer and the tests use it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

class TUpdateSigningKey
{
public:
    // A new key pair (for tests).
    static TUpdateSigningKey Generate();
    // A PEM private key file; raises EUpdateError when it holds no Ed25519 key.
    static TUpdateSigningKey FromPemFile(const QString& path);

    QByteArray PublicKey() const;     // 32 raw bytes
    QString PublicKeyHex() const;     // the form of the VELMORA_UPDATE_KEY setting
    QByteArray PrivateKeyPem() const; // for handing a generated key to a program
    // The signature file (UpdateSignatureFile) of the file `fileName` (a bare
    // name) whose bytes have the SHA-512 `digest`.
    QByteArray Sign(const QString& fileName, QByteArrayView digest) const;
    // The same for the bytes themselves.
    QByteArray SignContent(const QString& fileName, QByteArrayView content) const;

private:
    struct TFree
    {
        void operator()(EVP_PKEY* key) const;
    };
    explicit TUpdateSigningKey(EVP_PKEY* key) : FKey(key) {}
    std::unique_ptr<EVP_PKEY, TFree> FKey;
};

// What SignUpdateFolder did.
struct TSignedFolder
{
    QStringList Signed;
    // Symbolic links: the server does not serve them, so they are not signed.
    QStringList Skipped;
};

// Writes "<file>.sig", the signature of the file under its own name, beside
// every regular file of the folder that is not a signature itself (each read
// in pieces, never whole). Raises EUpdateError when a file cannot be read or
// a signature cannot be written.
TSignedFolder SignUpdateFolder(const TUpdateSigningKey& key, const QString& folder);
