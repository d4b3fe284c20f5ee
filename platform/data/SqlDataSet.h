#pragma once

// A data set over a SQL query of a Qt SQL connection. Open runs the query and
// keeps every row in memory; edits stay there until ApplyUpdates writes them
// in one transaction, with statements made from the fields' provider flags
// and every value bound as a parameter.

#include "platform/data/DataSet.h"

#include <QMap>
#include <QSqlDatabase>
#include <memory>

class TSqlDialect;

class TSqlDataSet : public TDataSet
{
    Q_OBJECT
public:
    explicit TSqlDataSet(QObject* parent = nullptr);
    ~TSqlDataSet() override;

    // The Qt SQL connection by name (QSqlDatabase::database); empty: the default.
    QString ConnectionName;
    // The query; ":name" marks a parameter. Setting it closes the data set.
    const QString& SQL() const { return FSQL; }
    void SetSQL(const QString& sql);
    // The parameters named in SQL, in order of first use.
    QStringList ParamNames() const { return FParamNames; }
    // Raises EDatabaseError for a name the SQL does not hold.
    void SetParam(const QString& name, const QVariant& value);
    QVariant Param(const QString& name) const;
    // The table that ApplyUpdates writes (set it before Open). Unset, it is the
    // one table the driver names for the query's table columns; when they come
    // from several tables (a join) or the driver names none, ApplyUpdates is
    // refused until it is set. Only that table's own columns are written.
    QString UpdateTableName;

    // Writes every pending change in one transaction. A row that the server
    // changed or removed since it was read (no row matched), or any refused
    // statement, raises EApplyUpdatesError naming the record; the transaction is
    // rolled back and every pending change stays.
    void ApplyUpdates();
    // Reads the rows again; pending changes are carried over onto the fresh
    // rows (found by their key fields), so they can be applied after a
    // conflict. Raises (and keeps the old rows) when the query fails.
    void Refresh();

    QSqlDatabase Database() const;

protected:
    void InternalOpen() override;

private:
    TRecordStore ReadRecords(bool defineFields);
    void DefineFields(const class QSqlRecord& record, QList<int>& fieldOfColumn);
    QString TableForUpdates() const;
    const TSqlDialect& Dialect() const;
    QList<TField*> KeyFields() const;
    QString RecordName(const QByteArray& record) const;
    QString KeyText(const QByteArray& record) const;

    QString FSQL;
    QStringList FParamNames;
    QMap<QString, QVariant> FParams;
    QString FDriverName;
    mutable std::unique_ptr<TSqlDialect> FDialect; // chosen from the driver on open
    QString FFoundTable;                           // the table the last open found
    QString FNoTableReason;                        // why it found none
    QStringList FDefaulted;                        // its NOT NULL columns with a default, lower case
    QList<TField*> FAutoFields;                    // fields made from the result, not by code
};
