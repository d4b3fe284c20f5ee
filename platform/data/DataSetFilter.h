#pragma once

// A filter expression of a data set, parsed once and tested per record.

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TDataSet;
class TField;

class TDataSetFilter
{
public:
    // Raises EDatabaseError for a syntax error or a field the data set lacks.
    TDataSetFilter(const QString& expression, const TDataSet& dataSet);
    ~TDataSetFilter();
    // valueOf gives a field's value in the record being tested. Fields are
    // held by name, so the filter outlives a re-making of the data set's
    // fields; one that is gone raises EDatabaseError. The data set must
    // outlive the filter.
    bool Accept(const std::function<QVariant(const TField*)>& valueOf) const;

    struct TNode;

private:
    std::unique_ptr<TNode> FRoot;
    const TDataSet* FDataSet;
    QString FText;
    mutable QHash<QString, qsizetype> FIndexes; // where each name was last found
};
