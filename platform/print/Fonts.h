#pragma once

// The forms name two Windows fonts; on this platform they are drawn with the
// Arphic fonts. Registers the substitutions once; later calls do nothing.
void RegisterFontSubstitutions();

class QFont;

// The style flags of a font, as forms and reports name them.
enum TFontStyle
{
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8
};
using TFontStyles = int; // an or of TFontStyle

// Sets the font's weight, slant, underline and strike-out from the flags.
void SetFontStyles(QFont& font, TFontStyles styles);
