#pragma once

#include "platform/ui/UiTypes.h"

#include <QComboBox>
#include <QList>
#include <QVariant>

// ---- Lookup combo box ----

// What a lookup list needs of the data layer: the fields of its columns and a
// controller that finds a row by key and reads its values.
class TcxLookupField
{
public:
    virtual ~TcxLookupField() = default;
    virtual int DisplayWidth() const = 0; // in characters
};

class TcxLookupDataController
{
public:
    virtual ~TcxLookupDataController() = default;
    // Focuses the row whose key is `key`; false when there is none.
    virtual bool LocateByKey(const QVariant& key) = 0;
    virtual int FocusedRecordIndex() const = 0;
    virtual QVariant Values(int record, int item) const = 0;
};

struct TcxLookupListColumn
{
    TcxLookupField* Field = nullptr; // not owned
};

class TcxLookupComboBoxProperties : public QObject
{
    Q_OBJECT
public:
    explicit TcxLookupComboBoxProperties(QObject* owner) : QObject(owner) {}
    QList<TcxLookupListColumn> ListColumns;
    TcxLookupDataController* DataController = nullptr; // the list's rows; not owned
    TNotifyEvent OnChange;
    // ListColumns[index].Field; EListError for a column that does not exist,
    // Exception for a column without a field.
    TcxLookupField* ColumnField(int index) const;
};

// An editor whose text is a key into a list of rows.
class TcxLookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TcxLookupComboBox(QWidget* owner);
    TcxLookupComboBoxProperties* Properties() const { return FProperties; }
    TcxLookupComboBoxProperties* ActiveProperties() const { return FProperties; }
    QString EditingText() const;

private:
    TcxLookupComboBoxProperties* FProperties;
};
