/*
 * Registers each font substitution pair once, and maps style flags onto a QFont.
 */
#include "platform/print/Fonts.h"

#include <QFont>
#include <QStringList>

void RegisterFontSubstitutions()
{
    const struct
    {
        const char16_t* family;
        const char16_t* substitute;
    } pairs[] = {{u"細明體", u"AR PL UMing TW"}, {u"標楷體", u"AR PL UKai TW"}};
    for (const auto& pair : pairs) {
        const QString family = QString::fromUtf16(pair.family);
        const QString substitute = QString::fromUtf16(pair.substitute);
        // Checked first, because inserting again would add a duplicate entry on repeated calls.
        if (!QFont::substitutes(family).contains(substitute, Qt::CaseInsensitive))
            QFont::insertSubstitution(family, substitute);
    }
}

void SetFontStyles(QFont& font, TFontStyles styles)
{
    // Each flag is tested by bit-and, and a nonzero result converts to true.
    font.setBold(styles & fsBold);
    font.setItalic(styles & fsItalic);
    font.setUnderline(styles & fsUnderline);
    font.setStrikeOut(styles & fsStrikeOut);
}
