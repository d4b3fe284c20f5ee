#pragma once

// Signed updates: with a trusted update key, every downloaded file comes with
// a detached Ed25519 signature that the update service offers under the
// file's name followed by ".sig".

#include <QByteArray>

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

// True when `signature` is the key's Ed25519 signature of `content`.
bool VerifyUpdateSignature(const QByteArray& publicKey, const QByteArray& content, const QByteArray& signature);
