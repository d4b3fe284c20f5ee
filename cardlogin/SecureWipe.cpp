/*
 * Zeroes a secret's bytes in place through volatile writes, then empties the container.
 */
#include "cardlogin/SecureWipe.h"

#include <cstddef>

namespace {

void WipeBytes(void* data, std::size_t size)
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--)
        *p++ = 0;
}

} // namespace

void SecureWipe(QByteArray& secret)
{
    if (!secret.isEmpty())
        WipeBytes(secret.data(), std::size_t(secret.size()));
    secret.clear();
}

void SecureWipe(QString& secret)
{
    // size counts QChars of two bytes each, so a six-character PIN wipes 12 bytes.
    if (!secret.isEmpty())
        WipeBytes(secret.data(), std::size_t(secret.size()) * sizeof(QChar));
    secret.clear();
}
