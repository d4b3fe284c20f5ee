/*
 * A table of string rows held in memory, walked with a cursor. First rewinds the cursor and counts
 * the walk. Next stops at the row count, where Eof holds, and Prior stops at row 0. Field lookups
 * read the row under the cursor.
 */
#pragma once

#include <QList>
#include <QStringList>

#include "platform/report/frxDataSet.h"

// A data set of rows held in memory, for the engine's tests.
class TMemoryDataSet : public TfrxDataSet
{
    Q_OBJECT
public:
    TMemoryDataSet(const QString& userName, QStringList fields, QList<QStringList> rows, QObject* owner = nullptr)
        : TfrxDataSet(owner), FFields(std::move(fields)), FRows(std::move(rows))
    {
        UserName = userName;
    }

    // Tests clear this to make the set report itself as closed.
    bool Open = true;
    int Walks = 0; // how often First ran

    void First() override
    {
        ++Walks;
        FRow = 0;
    }
    void Next() override
    {
        if (FRow < FRows.size())
            ++FRow;
    }
    void Prior() override
    {
        if (FRow > 0)
            --FRow;
    }
    bool Eof() const override { return FRow >= FRows.size(); }
    int RecordCount() const override { return int(FRows.size()); }
    bool IsOpen() const override { return Open; }
    QStringList FieldNames() const override { return FFields; }
    QVariant Value(const QString& fieldName) const override { return DisplayText(fieldName); }
    // Field names match without case. An unknown field, a cursor at Eof, or a row shorter than the
    // field list gives an empty string.
    QString DisplayText(const QString& fieldName) const override
    {
        for (qsizetype column = 0; column < FFields.size(); ++column)
            if (FRow < FRows.size() && FFields[column].compare(fieldName, Qt::CaseInsensitive) == 0)
                return FRows[FRow].value(column);
        return QString();
    }
    // The cursor is left where it is, so a caller walks the new rows from First.
    void SetRows(QList<QStringList> rows) { FRows = std::move(rows); }

private:
    QStringList FFields;
    QList<QStringList> FRows;
    qsizetype FRow = 0;
};
