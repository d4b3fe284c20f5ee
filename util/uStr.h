#pragma once

#include <QString>
#include <bitset>
#include <initializer_list>

// A set of the character codes 0 to 255; codes above 255 are never members.
class TCharSet
{
public:
    TCharSet() = default;
    TCharSet(std::initializer_list<char16_t> chars)
    {
        for (const char16_t c : chars)
            Include(c);
    }
    void Include(char16_t c)
    {
        if (c <= 255)
            FBits.set(c);
    }
    bool Contains(char16_t c) const { return c <= 255 && FBits.test(c); }

private:
    std::bitset<256> FBits;
};

// Drops every character of the text that is in the set, keeping the order of the rest.
void RemoveChars(QString& text, const TCharSet& chars);

// Breaks the text into lines of at most nWidth characters by count alone: a
// carriage return is dropped, a line feed starts a new line and counts as its
// first character, and every break is a single line feed.
QString WrapText(const QString& text, int nWidth);
