#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// What the card checks read from a certificate's texts, apart from the card:
// plain text work, no windows, so it is tested on its own.

// The card type of a subject-type object identifier (exact text, first match
// wins); 0 for one the launcher does not know.
int32_t CardTypeOf(const QString& oid);

// Leading and trailing characters up to U+0020 (zero bytes included) removed.
QString TrimCardText(const QString& text);

// The subject's items: comma-separated, blanks around them skipped, an item in
// double quotes may hold commas and blanks (a doubled quote stands for one);
// an unquoted item also ends at a blank. The text ends at its first zero.
QStringList SplitSubject(const QString& subject);

// The values of the subject's "type=value" items joined in order; "C=TW",
// serialNumber items, empty items and items without "=" are left out.
QString SubjectValues(const QString& subject);

// A card holder's name as the launcher shows it: characters from U+20000 up
// (the planes the workstation fonts lack) become "?", and in a name longer
// than 8 characters holding "#", "<" and ">", the run from the first "#" to
// the first ">" becomes "?".
QString CardDisplayName(const QString& name);
