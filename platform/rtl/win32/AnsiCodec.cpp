// The Windows converters: the system knows every ANSI code page, which a Qt
// built without ICU does not.
#include "platform/rtl/AnsiCodec.h"

#include <windows.h>

bool AnsiCodec::Available(int codePage)
{
    CPINFO info{};
    return ::IsValidCodePage(UINT(codePage)) && ::GetCPInfo(UINT(codePage), &info);
}

std::optional<QByteArray> AnsiCodec::Encode(int codePage, QStringView text)
{
    if (text.isEmpty())
        return QByteArray();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = int(text.size());
    // No best-fit: a character without its own form is reported, not
    // silently replaced by a look-alike.
    BOOL usedDefault = FALSE;
    const int size =
        ::WideCharToMultiByte(UINT(codePage), WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault)
        return std::nullopt;
    QByteArray out(size, Qt::Uninitialized);
    ::WideCharToMultiByte(UINT(codePage), WC_NO_BEST_FIT_CHARS, wide, length, out.data(), size, nullptr, &usedDefault);
    if (usedDefault)
        return std::nullopt;
    return out;
}

namespace {

std::optional<QString> DecodeStrict(UINT codePage, const char* bytes, int length)
{
    const int size = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    QString out(size, Qt::Uninitialized);
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, reinterpret_cast<wchar_t*>(out.data()), size);
    return out;
}

} // namespace

QString AnsiCodec::Decode(int codePage, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QString();
    const UINT cp = UINT(codePage);
    if (auto whole = DecodeStrict(cp, bytes.constData(), int(bytes.size())))
        return *whole;
    // Character by character, so that each invalid byte becomes U+FFFD as
    // Qt's converters do (the system would put its own default character).
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        const bool lead = ::IsDBCSLeadByteEx(cp, BYTE(bytes[i])) && i + 1 < bytes.size();
        if (lead) {
            if (auto pair = DecodeStrict(cp, bytes.constData() + i, 2)) {
                out += *pair;
                i += 2;
                continue;
            }
        }
        auto single = DecodeStrict(cp, bytes.constData() + i, 1);
        out += single ? *single : QString(QChar::ReplacementCharacter);
        ++i;
    }
    return out;
}
