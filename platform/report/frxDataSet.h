#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

// What the engine asks of a data set: a cursor it walks with First and Next
// until Eof, and the current record's fields by name. The walk operations are
// virtual so that a data set can feed rows in an order of its own (a grid
// view's sorted and filtered rows, say); the database data set over the data
// layer's TDataSet derives from this class.
class TfrxDataSet : public QObject
{
    Q_OBJECT
public:
    explicit TfrxDataSet(QObject* owner = nullptr) : QObject(owner) {}

    // The name expressions use: [UserName."Field"].
    QString UserName;

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual bool Eof() const = 0;
    virtual int RecordCount() const = 0;

    virtual bool IsOpen() const = 0;
    virtual QStringList FieldNames() const = 0;
    // The current record's value and display text of a field; called only
    // with a name that HasField accepts, on an open data set.
    virtual QVariant Value(const QString& fieldName) const = 0;
    virtual QString DisplayText(const QString& fieldName) const = 0;

    bool HasField(const QString& fieldName) const { return FieldNames().contains(fieldName, Qt::CaseInsensitive); }
};
