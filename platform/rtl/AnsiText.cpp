#include "platform/rtl/AnsiText.h"

#include "platform/rtl/Exceptions.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QByteArray CodecName(int codePage = VELMORA_ANSI_CODEPAGE)
{
    return QByteArrayLiteral("CP") + QByteArray::number(codePage);
}

} // namespace

int AnsiCodePage()
{
    return VELMORA_ANSI_CODEPAGE;
}

QString CodePageProblem(int codePage)
{
    const QByteArray name = CodecName(codePage);
    const QStringEncoder encoder(name.constData());
    const QStringDecoder decoder(name.constData());
    if (encoder.isValid() && decoder.isValid())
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
