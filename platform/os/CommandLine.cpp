#include "platform/os/Process.h"

// The rules of the Windows C run-time for a program's parameters, so that a
// parameter text gives the same arguments here as there:
// - blanks (space, tab) separate arguments outside double quotes;
// - a double quote starts or ends a quoted part; inside one, "" is a literal quote;
// - 2n backslashes before a quote give n backslashes, and the quote acts as above;
//   2n+1 give n backslashes and a literal quote;
// - backslashes anywhere else are literal.
QStringList SplitCommandLine(const QString& parameters)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    const qsizetype n = parameters.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = parameters.at(i);
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (inArgument) {
                arguments << current;
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == u'\\') {
            qsizetype backslashes = 0;
            while (i < n && parameters.at(i) == u'\\') {
                ++backslashes;
                ++i;
            }
            if (i < n && parameters.at(i) == u'"') {
                current += QString(backslashes / 2, u'\\');
                if (backslashes % 2 == 1) {
                    current += u'"';
                    ++i;
                }
                // An even run leaves the quote to be read as a quote next.
            } else {
                current += QString(backslashes, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            if (quoted && i + 1 < n && parameters.at(i + 1) == u'"') {
                current += u'"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument)
        arguments << current;
    return arguments;
}
