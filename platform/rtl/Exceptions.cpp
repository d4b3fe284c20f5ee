/*
 * Builds the out-of-bounds message naming the index for EListError, and reads trimmed decimal text
 * as an int, throwing EConvertError that quotes the text as given.
 */
#include "platform/rtl/Exceptions.h"

EListError EListError::IndexOutOfBounds(qsizetype index)
{
    return EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int StrToInt(const QString& text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    const int value = trimmed.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}
