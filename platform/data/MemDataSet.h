#pragma once

// A data set whose fields are defined in code and whose records live only in
// memory: code-built lists, calculated results, tests.
//
//     TMemDataSet ds;
//     ds.AddField<TIntegerField>("Id");
//     ds.AddField<TStringField>("Name", 30);
//     ds.Open();
//     ds.AppendRecord({1, "王小明"});

#include "platform/data/DataSet.h"

#include <initializer_list>

class TMemDataSet : public TDataSet
{
    Q_OBJECT
public:
    explicit TMemDataSet(QObject* parent = nullptr);

    // Appends and posts one record with the data fields' values in field order.
    void AppendRecord(std::initializer_list<QVariant> values);
    void AppendRecord(const QVariantList& values);
    // Drops every record (the fields stay).
    void EmptyDataSet();

protected:
    void InternalOpen() override;
};
