#pragma once

#include <QPointer>

#include "platform/data/DataSet.h"
#include "platform/report/frxDataSet.h"

// A report data set over a data set of the data layer: the report walks the
// data set's own cursor, so its filter and a master/detail link apply, and
// reads each field's display text. The data set is not owned; when it goes
// away the report data set reads as closed. The walk operations stay virtual
// for a subclass that feeds the rows in another order.
class TfrxDBDataset : public TfrxDataSet
{
    Q_OBJECT
public:
    explicit TfrxDBDataset(QObject* owner = nullptr, TDataSet* dataSet = nullptr);

    TDataSet* DataSet() const { return FDataSet.data(); }
    void SetDataSet(TDataSet* dataSet) { FDataSet = dataSet; }

    void First() override;
    void Next() override;
    void Prior() override;
    bool Eof() const override;
    int RecordCount() const override;

    bool IsOpen() const override;
    QStringList FieldNames() const override;
    QVariant Value(const QString& fieldName) const override;
    QString DisplayText(const QString& fieldName) const override;

private:
    // The data set, open; raises EfrxReportError naming this data set otherwise.
    TDataSet& OpenDataSet() const;

    QPointer<TDataSet> FDataSet;
};
