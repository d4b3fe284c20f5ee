#include "update/Ed25519Verify.h"

#include <sodium.h>

namespace {

const unsigned char* Bytes(QByteArrayView bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

} // namespace

bool VerifyEd25519(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature)
{
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
        return false;
    // libsodium wants this before any other call; it may be called again, from any thread.
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(Bytes(signature), Bytes(message), (unsigned long long)message.size(),
                                       Bytes(publicKey)) == 0;
}
