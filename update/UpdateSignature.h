#pragma once

// Signed updates: with a trusted update key, every downloaded file comes with
// a detached Ed25519 signature that the update service offers under the
// file's name followed by ".sig". What is signed is the file's bare name
// together with its bytes (UpdateSignedMessage), so a signature holds for one
// name only.

#include <QByteArray>
#include <QString>

inline constexpr char UpdateSignatureSuffix[] = ".sig";
inline constexpr int UpdateKeyBytes = 32;
inline constexpr int UpdateSignatureBytes = 64;
// A signature file larger than this is not fetched.
inline constexpr int MaxSignatureBytes = 4096;

// The trusted update key (raw Ed25519 public key), from the environment
// variable VELMORA_UPDATE_KEY when set, else from the build setting of the
// same name; both hold 64 hexadecimal digits. Empty when neither is set:
// downloads are then taken unsigned. A setting that is not a key raises
// EUpdateError, so a mistyped key never turns the check off.
QByteArray TrustedUpdateKey();

// The bytes a signature covers: a fixed tag, the bare file name in UTF-8, a
// NUL (no file name holds one) and the file's bytes.
QByteArray UpdateSignedMessage(const QString& fileName, const QByteArray& content);

// True when `signature` is the key's Ed25519 signature of the file `fileName`
// (a bare name) with the bytes `content`.
bool VerifyUpdateSignature(const QByteArray& publicKey, const QString& fileName, const QByteArray& content,
                           const QByteArray& signature);
