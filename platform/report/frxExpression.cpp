/*
 * Replaces bracketed expressions in memo text and reads field references out of it. BracketPattern
 * finds brackets with no brackets nested inside, and MatchField accepts only the form
 * DataSet."Field", with spaces allowed around the dot. ExpandExpressions, FieldReferences and
 * ParseFieldRef share that matching, and DataSetFieldText reads a field's value from a data set.
 */
#include "platform/report/frxExpression.h"

#include <QRegularExpression>

#include "platform/report/frxDataSet.h"
#include "platform/report/frxTypes.h"

namespace {

const QRegularExpression& BracketPattern()
{
    // Matches only brackets with no bracket inside, so in "[[x]]" only "[x]" is matched.
    static const QRegularExpression pattern(QStringLiteral(R"(\[([^\[\]]*)\])"));
    return pattern;
}

const QRegularExpression& FieldPattern()
{
    // The data set name holds no quote, dot or bracket, and the lazy match leaves trailing spaces
    // out of it. The field name is whatever lies between the double quotes, even nothing.
    static const QRegularExpression pattern(QStringLiteral(R"re(^\s*([^".\[\]]+?)\s*\.\s*"([^"]*)"\s*$)re"));
    return pattern;
}

bool MatchField(const QString& inner, TfrxFieldRef& ref)
{
    const QRegularExpressionMatch match = FieldPattern().match(inner);
    if (!match.hasMatch())
        return false;
    ref.DataSet = match.captured(1);
    ref.Field = match.captured(2);
    return true;
}

} // namespace

QString ExpandExpressions(const QString& text, const TfrxExpressionContext& context)
{
    // Text without an opening bracket is returned as it is.
    if (!text.contains(u'['))
        return text;
    QString result;
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = BracketPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString inner = match.captured(1);
        QString value;
        TfrxFieldRef ref;
        if (inner.compare(QStringLiteral("PAGE#"), Qt::CaseInsensitive) == 0)
            value = QString::number(context.PageNumber());
        else if (inner.compare(QStringLiteral("TotalPages#"), Qt::CaseInsensitive) == 0)
            value = QString::number(context.TotalPages());
        else if (MatchField(inner, ref))
            value = context.FieldText(ref);
        else
            continue;
        // A bracket that is not recognised was skipped by continue, so it stays in the text copied
        // up to the next match: "[Total] [PAGE#]" on page 3 becomes "[Total] 3".
        result += QStringView(text).mid(done, match.capturedStart() - done);
        result += value;
        done = match.capturedEnd();
    }
    result += QStringView(text).mid(done);
    return result;
}

QList<TfrxFieldRef> FieldReferences(const QString& text)
{
    QList<TfrxFieldRef> refs;
    QRegularExpressionMatchIterator it = BracketPattern().globalMatch(text);
    while (it.hasNext()) {
        TfrxFieldRef ref;
        if (MatchField(it.next().captured(1), ref))
            refs.append(ref);
    }
    return refs;
}

bool ParseFieldRef(const QString& text, TfrxFieldRef& ref)
{
    QString inner = text.trimmed();
    // Strips one enclosing pair of brackets, so a condition with or without them parses the same.
    if (inner.startsWith(u'[') && inner.endsWith(u']'))
        inner = inner.mid(1, inner.size() - 2);
    return MatchField(inner, ref);
}

QString DataSetFieldText(const TfrxDataSet* dataSet, const TfrxFieldRef& ref)
{
    // Checked in this order, so a missing data set is reported before a closed one, and a closed
    // one before a missing field.
    if (!dataSet)
        throw EfrxReportError(QStringLiteral("Data set \"%1\" not found").arg(ref.DataSet));
    if (!dataSet->IsOpen())
        throw EfrxReportError(QStringLiteral("Data set \"%1\" is not open").arg(ref.DataSet));
    if (!dataSet->HasField(ref.Field))
        throw EfrxReportError(QStringLiteral("Field \"%1\" not found in data set \"%2\"").arg(ref.Field, ref.DataSet));
    return dataSet->DisplayText(ref.Field);
}
