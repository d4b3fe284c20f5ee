#pragma once

// The standard OASIS PKCS#11 interface (as shipped with p11-kit), in its
// original names.
#include <p11-kit/pkcs11.h>

#include <cstdint>

// A PKCS#11 return value as one of the card library's results.
int32_t ResultOf(CK_RV rv);
