#pragma once

// The update core's one Ed25519 signature check. The build picks its backend
// (VELMORA_SIGNATURE_BACKEND): OpenSSL where the system has it, libsodium in
// the Windows build. Both take the raw 32-byte key and 64-byte signature and
// give the same answer for the same message, key and signature.

#include <QByteArrayView>

// True when `signature` is the key's valid signature of `message`; false for
// any other signature and for a key or signature of the wrong size.
bool VerifyEd25519(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature);
