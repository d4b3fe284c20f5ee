/*
 * Keeps a tree list's styles per slot, creating each one on its first Assign. It also turns the
 * program-wide date and time patterns into Qt pattern syntax for the shared format controller.
 * With UseDelphiDateTimeFormats off, the controller gives fixed ISO-style patterns instead.
 */
#include "platform/ui/Repository.h"

#include "platform/rtl/FormatSettings.h"

const TcxStyle* TcxTreeListStyleSheet::Style(TSlot slot) const
{
    const auto found = FStyles.find(slot);
    return found == FStyles.end() ? nullptr : found->get();
}

TcxStyle& TcxTreeListStyleSheet::Assign(TSlot slot)
{
    // operator[] inserts an empty pointer for a new slot, so Count grows here and the style is
    // made only once; later calls return that same style.
    auto& style = FStyles[slot];
    if (!style)
        style = std::make_shared<TcxStyle>();
    return *style;
}

TcxFormatController& cxFormatController()
{
    static TcxFormatController controller;
    return controller;
}

QString TcxFormatController::DateFormat() const
{
    return UseDelphiDateTimeFormats ? ToQtDateTimeFormat(FormatSettings().ShortDateFormat)
                                    : QStringLiteral("yyyy-MM-dd");
}

QString TcxFormatController::TimeFormat() const
{
    return UseDelphiDateTimeFormats ? ToQtDateTimeFormat(FormatSettings().LongTimeFormat) : QStringLiteral("HH:mm:ss");
}

QString ToQtDateTimeFormat(const QString& pattern)
{
    const TFormatSettings& settings = FormatSettings();
    QString out;
    auto quoted = [&out](QChar c) {
        out += u'\'';
        out += c;
        out += u'\'';
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // The switch goes by lower case, so YYYY and yyyy come out alike. m stands for month and n
        // for minute; for example, dd/mm/yyyy with a dot as date separator becomes dd'.'MM'.'yyyy.
        switch (c.toLower().unicode()) {
        case u'y':
        case u'd':
        case u's':
        case u'z':
            out += c.toLower();
            break;
        case u'm':
            out += u'M';
            break;
        case u'n':
            out += u'm';
            break;
        case u'h':
            out += u'H';
            break;
        case u'/':
            quoted(settings.DateSeparator);
            break;
        case u':':
            quoted(settings.TimeSeparator);
            break;
        case u'"':
        case u'\'': {
            // Quoted text runs to the matching quote, or to the end of the pattern when the quote
            // is never closed. It is rewritten in Qt's single quotes with any inner single quote
            // doubled, and i then lands on the closing quote.
            const qsizetype end = pattern.indexOf(c, i + 1);
            const QString text = pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            out += u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
            i = end < 0 ? pattern.size() : end;
            break;
        }
        default:
            // Any other letter could be a pattern letter to Qt, so it is quoted as literal text.
            if (c.isLetter())
                quoted(c);
            else
                out += c;
        }
    }
    return out;
}
