#pragma once

#include "platform/data/DataTypes.h"

// The field types that hold numbers: edited, exported and formatted as numbers.
inline bool IsNumberFieldType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return true;
    default:
        return false;
    }
}
