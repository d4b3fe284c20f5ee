#pragma once

// Signed updates: with a trusted update key, every downloaded file comes with
// a detached Ed25519 signature that the update service offers under the
// file's name followed by ".sig". What is signed is a fixed tag, the file's
// bare name and the SHA-512 of its bytes (UpdateSignedMessage): a signature
// holds for one name only, and the check hashes the file as it arrives, so
// no download is ever held in memory whole.
//
// A signature file is UpdateSignatureMagic followed by the 64-byte signature.
// Files of the first format (the bare 64 bytes, signed over the whole file)
// are refused as such, with a word on how to sign again.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

inline constexpr char UpdateSignatureSuffix[] = ".sig";
inline constexpr int UpdateKeyBytes = 32;
inline constexpr int UpdateSignatureBytes = 64;
inline constexpr int UpdateDigestBytes = 64; // SHA-512
inline constexpr char UpdateSignatureMagic[] = "velmora-sig-2\n";
inline constexpr int UpdateSignatureMagicBytes = sizeof(UpdateSignatureMagic) - 1;
inline constexpr int UpdateSignatureFileBytes = UpdateSignatureMagicBytes + UpdateSignatureBytes;
// A signature file larger than this is not fetched.
inline constexpr int MaxSignatureBytes = 4096;

// The trusted update key (raw Ed25519 public key), from the environment
// variable VELMORA_UPDATE_KEY when set, else from the build setting of the
// same name; both hold 64 hexadecimal digits. Empty when neither is set:
// downloads are then taken unsigned. A setting that is not a key raises
// EUpdateError, so a mistyped key never turns the check off.
QByteArray TrustedUpdateKey();

// The SHA-512 of a file's bytes, as UpdateSignedMessage wants it.
QByteArray UpdateContentDigest(QByteArrayView content);

// The bytes a signature covers: a fixed tag, the bare file name in UTF-8, a
// NUL (no file name holds one) and the SHA-512 of the file's bytes.
QByteArray UpdateSignedMessage(const QString& fileName, QByteArrayView digest);

// A signature file's bytes around a raw signature, and the raw signature out
// of a file's bytes (empty when the file is not of this format).
QByteArray UpdateSignatureFile(QByteArrayView signature);
QByteArray UpdateSignatureFromFile(QByteArrayView file);

// True for a signature file of the first format: 64 bytes without the magic.
bool IsOldUpdateSignatureFile(QByteArrayView file);

// True when `signatureFile` holds the key's Ed25519 signature of the file
// `fileName` (a bare name) whose bytes have the SHA-512 `digest`.
bool VerifyUpdateSignature(const QByteArray& publicKey, const QString& fileName, QByteArrayView digest,
                           QByteArrayView signatureFile);
