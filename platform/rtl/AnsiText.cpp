/*
 * Converts between QString and the bytes of the code page fixed at build time, through AnsiCodec;
 * CheckAnsiCodePage throws when no converter for it is available. ToAnsi encodes the whole text in
 * one call and falls back to character-by-character encoding only when that fails.
 */
#include "platform/rtl/AnsiText.h"

#include "platform/rtl/AnsiCodec.h"
#include "platform/rtl/Exceptions.h"

int AnsiCodePage()
{
    return VELMORA_ANSI_CODEPAGE;
}

QString CodePageProblem(int codePage)
{
    if (AnsiCodec::Available(codePage))
        return QString();
    return QStringLiteral("無法使用字碼頁 %1 的轉換元件，程式無法執行。").arg(codePage);
}

void CheckAnsiCodePage()
{
    const QString problem = CodePageProblem(AnsiCodePage());
    if (!problem.isEmpty())
        throw Exception(problem);
}

QByteArray ToAnsi(const QString& text)
{
    if (auto whole = AnsiCodec::Encode(AnsiCodePage(), text))
        return *whole;
    // Character by character, so that an unmappable one becomes "?" rather
    // than the converter's own substitute.
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        // A valid surrogate pair is encoded as one piece, so an unmappable character outside the
        // BMP gives one "?", not two.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype step = pair ? 2 : 1;
        const auto piece = AnsiCodec::Encode(AnsiCodePage(), QStringView(text).mid(i, step));
        out += piece ? *piece : QByteArray("?");
        i += step;
    }
    return out;
}

QString FromAnsi(const QByteArray& bytes)
{
    return AnsiCodec::Decode(AnsiCodePage(), bytes);
}

qsizetype AnsiLength(const QString& text)
{
    // Counts bytes in the code page, so each unmappable character counts as one byte.
    return ToAnsi(text).size();
}
