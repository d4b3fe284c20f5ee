#include "platform/rtl/AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QByteArray CodecName()
{
    return QByteArrayLiteral("CP") + QByteArray::number(VELMORA_ANSI_CODEPAGE);
}

} // namespace

int AnsiCodePage()
{
    return VELMORA_ANSI_CODEPAGE;
}

QByteArray ToAnsi(const QString& text)
{
    QStringEncoder encoder(CodecName().constData(), QStringConverter::Flag::Stateless);
    QByteArray out = encoder.encode(text);
    if (!encoder.hasError())
        return out;
    out.clear();
    // Character by character, so that an unmappable one becomes "?" rather
    // than the converter's own substitute (its error state does not reset).
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype step = pair ? 2 : 1;
        QStringEncoder single(CodecName().constData(), QStringConverter::Flag::Stateless);
        const QByteArray piece = single.encode(QStringView(text).mid(i, step));
        out += single.hasError() || piece.isEmpty() ? QByteArray("?") : piece;
        i += step;
    }
    return out;
}

QString FromAnsi(const QByteArray& bytes)
{
    QStringDecoder decoder(CodecName().constData(), QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

qsizetype AnsiLength(const QString& text)
{
    return ToAnsi(text).size();
}
