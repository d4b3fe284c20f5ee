#pragma once

#include <QString>

#include "platform/report/frxBands.h"
#include "platform/report/frxObjects.h"

// Small pieces the report tests build their reports and read their texts with.

inline TfrxMemoView* AddMemo(TfrxBand* band, const QString& text, double left = 0, double width = 400)
{
    auto* memo = new TfrxMemoView(band);
    memo->Text = text;
    memo->Left = left;
    memo->Width = width;
    memo->Height = 18;
    return memo;
}

// Where the needle first occurs in the text; -1 when missing or found twice.
inline int Once(const QString& text, const QString& needle)
{
    const int first = int(text.indexOf(needle));
    return first >= 0 && text.indexOf(needle, first + 1) < 0 ? first : -1;
}
