#pragma once

#include <QHash>
#include <QList>
#include <QString>

class TfrxDataSet;

// A field named by an expression: [<DataSet>."<Field>"].
struct TfrxFieldRef
{
    QString DataSet;
    QString Field;
};

// What the expressions of a text are replaced with at the moment it is printed.
class TfrxExpressionContext
{
public:
    virtual ~TfrxExpressionContext() = default;
    virtual int PageNumber() const = 0;
    virtual int TotalPages() const = 0;
    // The field's display text; raises EfrxReportError for an unknown data
    // set or field and for a closed data set.
    virtual QString FieldText(const TfrxFieldRef& ref) const = 0;
};

// The text with [PAGE#], [TotalPages#] and [<DataSet>."<Field>"] replaced.
// Other bracketed text is left as it is.
QString ExpandExpressions(const QString& text, const TfrxExpressionContext& context);
// The fields the text names, in order.
QList<TfrxFieldRef> FieldReferences(const QString& text);
// A group condition: <DataSet>."<Field>" with or without brackets; false
// when the text names no field that way.
bool ParseFieldRef(const QString& text, TfrxFieldRef& ref);
// The display text of a field of an open data set that has it; raises
// EfrxReportError naming the data set and field otherwise.
QString DataSetFieldText(const TfrxDataSet* dataSet, const TfrxFieldRef& ref);
