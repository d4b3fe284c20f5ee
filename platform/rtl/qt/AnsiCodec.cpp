// Qt's converters, which reach the code pages through ICU or iconv.
#include "platform/rtl/AnsiCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Qt's converters name a code page as CP plus its number, for example CP950; whether the name
// resolves depends on the ICU or iconv build.
QByteArray CodecName(int codePage)
{
    return QByteArrayLiteral("CP") + QByteArray::number(codePage);
}

} // namespace

bool AnsiCodec::Available(int codePage)
{
    const QByteArray name = CodecName(codePage);
    return QStringEncoder(name.constData()).isValid() && QStringDecoder(name.constData()).isValid();
}

std::optional<QByteArray> AnsiCodec::Encode(int codePage, QStringView text)
{
    // Stateless: each call converts the whole text on its own.
    QStringEncoder encoder(CodecName(codePage).constData(), QStringConverter::Flag::Stateless);
    QByteArray out = encoder.encode(text);
    // An empty result from non-empty text also counts as a failure.
    if (encoder.hasError() || (out.isEmpty() && !text.isEmpty()))
        return std::nullopt;
    return out;
}

QString AnsiCodec::Decode(int codePage, const QByteArray& bytes)
{
    QStringDecoder decoder(CodecName(codePage).constData(), QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}
