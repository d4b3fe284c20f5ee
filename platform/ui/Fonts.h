#pragma once

// The forms name two Windows fonts; on this platform they are drawn with the
// Arphic fonts. Registers the substitutions once; later calls do nothing.
void RegisterFontSubstitutions();
