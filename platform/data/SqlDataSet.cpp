/*
 * Runs an SQL query over a Qt SQL connection, turns its result into fields and encoded records,
 * and writes the pending changes of those records back to one table. ReadRecords prepares the
 * query through the dialect for the connection's driver and binds the named parameters. On open,
 * DefineFields also makes fields for the columns and decides which table and which columns may be
 * written. ApplyUpdates runs deletes, then updates and inserts, in one transaction; each statement
 * must touch exactly one row, and any failure rolls everything back and throws. Refresh reads
 * again without redefining fields and uses the key fields to carry ids and pending changes over to
 * the new rows.
 */
#include "platform/data/SqlDataSet.h"

#include "platform/data/DataLog.h"
#include "platform/data/SqlDialect.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>

namespace {

// Values of every field of one record.
std::vector<QVariant> Decoded(const QByteArray& record, int count)
{
    std::vector<QVariant> values(static_cast<size_t>(count));
    RecordCodec::DecodeAll(record, values);
    return values;
}

bool SameValue(const QVariant& a, const QVariant& b)
{
    // The values must be equal by QVariant comparison and null on both sides or on neither, so a
    // null never counts as equal to a non-null value that compares equal to it.
    return a == b && a.isNull() == b.isNull();
}

// "schema.table" and "table" name the same table here: drivers report the bare name.
bool SameTable(const QString& a, const QString& b)
{
    // Compares only what follows the last dot, case-insensitively: "dbo.Orders" matches "orders".
    return a.section(u'.', -1).compare(b.section(u'.', -1), Qt::CaseInsensitive) == 0;
}

} // namespace

TSqlDataSet::TSqlDataSet(QObject* parent) : TDataSet(parent) {}

TSqlDataSet::~TSqlDataSet() = default;

const TSqlDialect& TSqlDataSet::Dialect() const
{
    // The dialect is picked lazily and cached; ReadRecords replaces it when the connection's
    // driver differs.
    if (!FDialect) {
        // Before the first open: the connection's driver if it is there.
        const QString name =
            ConnectionName.isEmpty() ? QString::fromLatin1(QSqlDatabase::defaultConnection) : ConnectionName;
        // Passing false leaves the connection closed, since only its driver name is wanted here.
        FDialect = TSqlDialect::ForDriver(QSqlDatabase::database(name, false).driverName());
    }
    return *FDialect;
}

void TSqlDataSet::SetSQL(const QString& sql)
{
    Close();
    FSQL = sql;
    // Parsing the new text with the current dialect gives its parameter names.
    FParamNames = Dialect().ParseQuery(sql).Names;
    // Values are kept only for parameters the new text still names, compared without case; all
    // others are erased.
    for (auto it = FParams.begin(); it != FParams.end();)
        it = FParamNames.contains(it.key(), Qt::CaseInsensitive) ? std::next(it) : FParams.erase(it);
}

void TSqlDataSet::SetParam(const QString& name, const QVariant& value)
{
    // A leading colon is optional: ":id" and "id" name the same parameter.
    const QString bare = name.startsWith(u':') ? name.mid(1) : name;
    for (const QString& known : FParamNames) {
        if (known.compare(bare, Qt::CaseInsensitive) == 0) {
            // The value is stored under the spelling the SQL uses, and ReadRecords looks it up by
            // that exact key.
            FParams.insert(known, value);
            return;
        }
    }
    RaiseError(QStringLiteral("Parameter '%1' not found in the SQL").arg(bare));
}

QVariant TSqlDataSet::Param(const QString& name) const
{
    const QString bare = name.startsWith(u':') ? name.mid(1) : name;
    for (auto it = FParams.begin(); it != FParams.end(); ++it)
        if (it.key().compare(bare, Qt::CaseInsensitive) == 0)
            return it.value();
    // An unset or unknown parameter gives an invalid QVariant.
    return {};
}

QSqlDatabase TSqlDataSet::Database() const
{
    const QString name =
        ConnectionName.isEmpty() ? QString::fromLatin1(QSqlDatabase::defaultConnection) : ConnectionName;
    // An empty ConnectionName means Qt's default connection; a closed connection is opened here.
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isValid())
        RaiseError(QStringLiteral("No database connection named '%1'").arg(name));
    if (!db.isOpen() && !db.open())
        RaiseError(QStringLiteral("Connection '%1' cannot be opened: %2").arg(name, db.lastError().text()));
    return db;
}

void TSqlDataSet::InternalOpen()
{
    // Reading with true makes or checks the fields from the result, and the returned store
    // replaces the current one.
    Store() = ReadRecords(true);
}

void TSqlDataSet::DefineFields(const QSqlRecord& record, QList<int>& fieldOfColumn)
{
    QSqlDatabase db = Database();
    const TSqlDialect& dialect = *FDialect;
    // Each table is described by the dialect at most once per call; the cache is keyed without
    // case.
    QHash<QString, TTableInfo> tables; // by lower-case name
    auto infoOf = [&](const QString& table) {
        auto at = tables.find(table.toLower());
        if (at == tables.end())
            at = tables.insert(table.toLower(), dialect.Table(db, table));
        return *at;
    };
    // The table to write: the one named, else the one table that the columns
    // of a table come from, as the driver tells. Never guessed from the text.
    FFoundTable = UpdateTableName;
    FNoTableReason.clear();
    // sources collects, in column order, each table a column reports whose description really has
    // that column. Exactly one such table becomes the table to write; otherwise the reason is kept
    // for TableForUpdates.
    if (FFoundTable.isEmpty()) {
        QStringList sources;
        for (int c = 0; c < record.count(); ++c) {
            const QSqlField column = record.field(c);
            const QString table = column.tableName();
            if (!table.isEmpty() && !sources.contains(table, Qt::CaseInsensitive) && infoOf(table).Has(column.name()))
                sources.append(table);
        }
        if (sources.size() == 1)
            FFoundTable = sources.first();
        else if (sources.size() > 1)
            FNoTableReason =
                QStringLiteral("its columns come from the tables %1").arg(sources.join(QStringLiteral(", ")));
        else if (dialect.KnowsColumnTables())
            FNoTableReason = QStringLiteral("none of its columns is a column of a table");
        else
            FNoTableReason = QStringLiteral("its driver does not tell which table the columns come from");
    }
    // With no table found, target is an empty description, so no column is writable and none gets
    // a key flag.
    const TTableInfo target = FFoundTable.isEmpty() ? TTableInfo() : infoOf(FFoundTable);
    FDefaulted = target.Defaulted;
    // A column of the result is written only when it is that table's column:
    // an expression, or another table's column of the same name, is not.
    auto writable = [&](const QSqlField& column) {
        if (FFoundTable.isEmpty() || !target.Has(column.name()))
            return false;
        // When the driver reports column tables, a same-named column of another table is excluded
        // too; when it cannot report them, having the name is enough.
        return !dialect.KnowsColumnTables() || SameTable(column.tableName(), FFoundTable);
    };
    auto typeOf = [&](const QSqlField& column) {
        // A column's type comes from the table it reports, or from the target table when it
        // reports none.
        return dialect.ColumnType(column, column.tableName().isEmpty() ? target : infoOf(column.tableName()));
    };
    // Fields made from an earlier result go, unless this one has them alike.
    bool changed = false;
    // The loop runs over a copy because fields leave FAutoFields inside it. A field made from an
    // earlier result survives only when its column is still there with the same data type and
    // size.
    for (TField* field : QList<TField*>(FAutoFields)) {
        const int column = record.indexOf(field->FieldName());
        TColumnType type;
        if (column >= 0)
            type = typeOf(record.field(column));
        if (column < 0 || type.DataType != field->DataType() || type.Size != field->Size()) {
            FAutoFields.removeOne(field);
            RemoveField(field);
            changed = true;
        }
    }
    fieldOfColumn.clear();
    for (int c = 0; c < record.count(); ++c) {
        const QSqlField column = record.field(c);
        TField* field = FindField(column.name());
        // A user-defined data field of the same name is used as it is, with its own provider
        // flags; a field is made only for a column that has none.
        if (field && field->FieldKind() != fkData)
            RaiseError(QStringLiteral("Column '%1' has the name of a calculated field").arg(column.name()));
        if (!field) {
            const TColumnType type = typeOf(column);
            std::unique_ptr<TField> made = CreateField(type.DataType, column.name(), type.Size, type.Precision);
            const bool inTable = writable(column);
            // A made field is written and used in where clauses only when it is a column of the
            // target. It is also a key when the target's keys, held in lower case, include its
            // name.
            TProviderFlags flags = inTable ? TProviderFlags(pfInUpdate) | pfInWhere : TProviderFlags();
            if (inTable && target.Keys.contains(column.name().toLower()))
                flags |= pfInKey;
            made->SetProviderFlags(flags);
            field = AddField(std::move(made));
            FAutoFields.append(field);
            changed = true;
        }
        // fieldOfColumn[c] is the index of the field that column c fills when rows are read.
        fieldOfColumn.append(field->Index());
    }
    // Every data field must be filled by some column; calculated and lookup fields need not be.
    for (TField* field : Fields())
        if (field->FieldKind() == fkData && !fieldOfColumn.contains(field->Index()))
            RaiseError(QStringLiteral("Field '%1' is not in the query's result").arg(field->FieldName()));
    if (changed)
        SetFieldsChanged();
}

TRecordStore TSqlDataSet::ReadRecords(bool defineFields)
{
    QSqlDatabase db = Database();
    // The dialect follows the connection's driver, which may differ from the one seen at the last
    // read.
    if (!FDialect || FDriverName != db.driverName()) {
        FDriverName = db.driverName();
        FDialect = TSqlDialect::ForDriver(FDriverName);
    }
    // The text is parsed again at every read, so the parameter names follow the current SQL and
    // dialect.
    const TSqlText text = FDialect->ParseQuery(FSQL);
    FParamNames = text.Names;
    for (const QString& name : FParamNames)
        if (!FParams.contains(name))
            RaiseError(QStringLiteral("Parameter '%1' has no value").arg(name));
    QSqlQuery query(db);
    query.setForwardOnly(FDialect->ForwardOnly());
    query.setNumericalPrecisionPolicy(FDialect->Precision());
    if (!query.prepare(text.DriverText))
        RaiseError(QStringLiteral("SQL cannot be prepared: %1").arg(query.lastError().text()));
    // Parameters are bound by position, in the order the driver text uses them, so a name used
    // twice is bound twice.
    for (const QString& name : text.Uses)
        query.addBindValue(FDialect->Bind(Param(name), ftUnknown));
    if (!query.exec())
        RaiseError(QStringLiteral("SQL failed: %1").arg(query.lastError().text()));
    const QSqlRecord record = query.record();
    QList<int> fieldOfColumn;
    // Only an open defines fields; a refresh requires every column to still be a data field of the
    // same name.
    if (defineFields) {
        DefineFields(record, fieldOfColumn);
    } else {
        for (int c = 0; c < record.count(); ++c) {
            const TField* field = FindField(record.fieldName(c));
            if (!field || field->FieldKind() != fkData)
                RaiseError(QStringLiteral("The query's columns changed: '%1'").arg(record.fieldName(c)));
            fieldOfColumn.append(field->Index());
        }
    }
    TRecordStore store;
    // One buffer serves every row: column positions are overwritten for each row, and fields with
    // no column stay null throughout.
    std::vector<QVariant> values(static_cast<size_t>(FieldCount()));
    const int columns = int(fieldOfColumn.size());
    while (query.next()) {
        for (int c = 0; c < columns; ++c)
            values[size_t(fieldOfColumn[c])] = query.value(c);
        // Each row gets a new id, so no old bookmark names a row of this store until CarryOver
        // gives ids back.
        store.Records.push_back({EncodeRecord(values), TRecordStore::NewId()});
    }
    // next() returning false can also mean a fetch failed, which lastError tells apart from the
    // end of the rows.
    if (query.lastError().isValid())
        RaiseError(QStringLiteral("Reading the rows failed: %1").arg(query.lastError().text()));
    qCDebug(lcData) << Describe() << "read" << store.Records.size() << "rows";
    return store;
}

QString TSqlDataSet::TableForUpdates() const
{
    // UpdateTableName is checked again here because it may be set after the open that looked for a
    // table.
    const QString table = UpdateTableName.isEmpty() ? FFoundTable : UpdateTableName;
    if (table.isEmpty())
        RaiseError(QStringLiteral("Cannot tell which table to write: %1; name it in UpdateTableName")
                       .arg(FNoTableReason.isEmpty() ? QStringLiteral("the query names none") : FNoTableReason));
    return table;
}

QList<TField*> TSqlDataSet::KeyFields() const
{
    QList<TField*> keys;
    for (TField* field : Fields())
        if (field->FieldKind() == fkData && field->ProviderFlags().testFlag(pfInKey))
            keys.append(field);
    return keys;
}

QString TSqlDataSet::KeyText(const QByteArray& record) const
{
    QStringList parts;
    for (const TField* field : KeyFields())
        parts.append(field->FieldName() + u'=' + field->TextOf(RecordCodec::Decode(record, field->Index()), false));
    return parts.join(QStringLiteral(", "));
}

QString TSqlDataSet::RecordName(const QByteArray& record) const
{
    const QString key = KeyText(record);
    return key.isEmpty() ? QStringLiteral("a record") : QStringLiteral("the record (%1)").arg(key);
}

void TSqlDataSet::ApplyUpdates()
{
    if (!Active())
        RaiseError(QStringLiteral("The data set is not open"));
    CheckBrowseMode();
    // With no pending change, no connection is opened and no transaction is started.
    if (ChangeCount() == 0)
        return;
    QSqlDatabase db = Database();
    const QString table = TableForUpdates();
    const TSqlDialect& dialect = *FDialect;
    const int count = FieldCount();
    // written holds the data fields with pfInUpdate and unwritten the other data fields. finders
    // holds those with pfInWhere or pfInKey, which make up every where clause.
    QList<const TField*> written, unwritten, finders;
    for (const TField* field : Fields()) {
        if (field->FieldKind() != fkData)
            continue;
        (field->ProviderFlags().testFlag(pfInUpdate) ? written : unwritten).append(field);
        if (field->ProviderFlags() & (TProviderFlags(pfInWhere) | pfInKey))
            finders.append(field);
    }
    if (finders.isEmpty())
        RaiseError(QStringLiteral("No key or where fields to find the records of table %1 by").arg(table));
    const QList<TField*> keys = KeyFields();
    auto whereOf = [&](const std::vector<QVariant>& original) {
        QList<TSqlColumn> where;
        for (const TField* field : finders)
            where.append({field->FieldName(), field->DataType(), original[size_t(field->Index())]});
        return where;
    };
    // Each statement binds every value; only quoted identifiers are in the
    // text. A statement is made and prepared once per shape (which columns it
    // writes, which where values are NULL); each row then binds its values.
    std::map<QByteArray, QSqlQuery> prepared;
    auto run = [&](const QByteArray& shape, const auto& make, const QList<TSqlColumn>& columns,
                   const QList<TSqlColumn>& where, const QByteArray& record, const char* what) -> QSqlQuery& {
        auto fail = [&](const QSqlQuery& query) {
            return EApplyUpdatesError(
                QStringLiteral("%1: cannot %2 %3 of table %4: %5; nothing was saved")
                    .arg(Describe(), QLatin1String(what), RecordName(record), table, query.lastError().text()));
        };
        // A statement whose shape was seen before is reused from prepared, and only the new values
        // are bound.
        auto at = prepared.find(shape);
        if (at == prepared.end()) {
            QSqlQuery query(db);
            query.setNumericalPrecisionPolicy(dialect.Precision());
            if (!query.prepare(make().Text))
                throw fail(query);
            at = prepared.emplace(shape, std::move(query)).first;
        }
        QSqlQuery& query = at->second;
        // Binds by position, in the order dialect.Values returns the values for the columns and
        // the where clause.
        const QVariantList values = dialect.Values(columns, where);
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        if (!query.exec())
            throw fail(query);
        return query;
    };
    auto nullsOf = [](QByteArray shape, const QList<TSqlColumn>& where) {
        // Each where column adds 'n' for NULL or 'v' for a value, because the statement differs
        // between the two. Deleting by Id 5 and a NULL Name has the shape "Dvn".
        for (const TSqlColumn& column : where)
            shape += column.Value.isNull() ? 'n' : 'v';
        return shape;
    };
    // A value that no statement would write is refused, never dropped: a
    // column of an expression, of another table, or under another name.
    auto checkWritten = [&](const std::vector<QVariant>& now, const std::vector<QVariant>& before,
                            const QByteArray& record) {
        // Any unwritten field whose value differs from before refuses the whole apply.
        for (const TField* field : unwritten) {
            const size_t i = size_t(field->Index());
            if (!SameValue(now[i], before[i]))
                throw EApplyUpdatesError(QStringLiteral("%1: field '%2' of %3 is not a column of table %4 and cannot "
                                                        "be written; nothing was saved")
                                             .arg(Describe(), field->FieldName(), RecordName(record), table));
        }
    };
    auto checkOne = [&](QSqlQuery& query, const QByteArray& record) {
        // Exactly one row must be affected. 0 means the row no longer matches its values as read,
        // and more than 1 means the finders do not single out one row.
        const int affected = query.numRowsAffected();
        if (affected == 1)
            return;
        throw EApplyUpdatesError(
            affected == 0
                ? QStringLiteral("%1: %2 of table %3 was changed or deleted by someone else since it was read; "
                                 "nothing was saved, refresh and apply again")
                      .arg(Describe(), RecordName(record), table)
                : QStringLiteral("%1: %2 of table %3 matches %4 rows; nothing was saved")
                      .arg(Describe(), RecordName(record), table)
                      .arg(affected));
    };

    // Inserted rows as the server stored them (defaults, generated keys), set once committed.
    QList<QPair<quint64, std::vector<QVariant>>> stored;
    // All statements run in one transaction, so a failure anywhere leaves the table as it was.
    if (!db.transaction())
        RaiseError(QStringLiteral("Cannot start a transaction: %1").arg(db.lastError().text()));
    try {
        // Deletes run before any update or insert; the updates and inserts follow the order of
        // Records.
        for (const TRecord& record : Store().Deleted) {
            const QList<TSqlColumn> where = whereOf(Decoded(record.Data, count));
            auto make = [&] { return dialect.Delete(table, where); };
            checkOne(run(nullsOf("D", where), make, {}, where, record.Data, "delete"), record.Data);
        }
        for (const TRecord& record : Store().Records) {
            const auto change = Store().Changes.find(record.Id);
            if (change == Store().Changes.end())
                continue;
            const std::vector<QVariant> now = Decoded(record.Data, count);
            if (change->Status == usModified) {
                const std::vector<QVariant> before = Decoded(change->Original, count);
                checkWritten(now, before, record.Data);
                QList<TSqlColumn> sets;
                QByteArray shape("U");
                for (const TField* field : written) {
                    const size_t i = size_t(field->Index());
                    const bool set = !SameValue(now[i], before[i]);
                    shape += set ? '1' : '0';
                    if (set)
                        sets.append({field->FieldName(), field->DataType(), now[i]});
                }
                // When no written field changed (only fields other than data fields differ), no
                // statement runs.
                if (sets.isEmpty())
                    continue;
                const QList<TSqlColumn> where = whereOf(before);
                auto make = [&] { return dialect.Update(table, sets, where); };
                // Errors name the record by its key as read, which is what the server still holds.
                checkOne(run(nullsOf(shape, where), make, sets, where, record.Data, "update"), change->Original);
            } else if (change->Status == usInserted) {
                // Checked against an all-null before, any unwritten field that holds a value
                // refuses the insert.
                checkWritten(now, std::vector<QVariant>(size_t(count)), record.Data);
                // Every column is written, NULL as NULL; an empty key, or a NULL the
                // column refuses but has a default for, is left for the server to
                // fill (the row read back shows what it stored).
                QList<TSqlColumn> columns;
                QByteArray shape("I");
                for (const TField* field : written) {
                    const QVariant& value = now[size_t(field->Index())];
                    // A NULL key field is left out so the server can fill it. A NULL column with a
                    // default is left out only when writing to the found table, since FDefaulted
                    // describes that table.
                    const bool left =
                        value.isNull() && (keys.contains(field) || (SameTable(table, FFoundTable) &&
                                                                    FDefaulted.contains(field->FieldName().toLower())));
                    shape += left ? '0' : '1';
                    if (!left)
                        columns.append({field->FieldName(), field->DataType(), value});
                }
                auto make = [&] { return dialect.Insert(table, columns); };
                QSqlQuery& query = run(shape, make, columns, {}, record.Data, "insert");
                std::vector<QVariant> row = now;
                // When the dialect returns the inserted row, its written and key columns replace
                // the values sent. Otherwise a single NULL key takes lastInsertId where the driver
                // supports it.
                if (dialect.ReturnsInserted()) {
                    if (!query.next())
                        throw EApplyUpdatesError(
                            QStringLiteral("%1: %2 inserted into table %3 cannot be read back: %4; nothing was saved")
                                .arg(Describe(), RecordName(record.Data), table, query.lastError().text()));
                    const QSqlRecord columnsBack = query.record();
                    for (int c = 0; c < columnsBack.count(); ++c) {
                        const TField* field = FindField(columnsBack.fieldName(c));
                        if (field && field->FieldKind() == fkData &&
                            (field->ProviderFlags() & (TProviderFlags(pfInUpdate) | pfInKey)))
                            row[size_t(field->Index())] = query.value(c);
                    }
                    // Ends the result of this statement, which stays in prepared for reuse.
                    query.finish();
                } else if (keys.size() == 1 && now[size_t(keys.first()->Index())].isNull() &&
                           db.driver()->hasFeature(QSqlDriver::LastInsertId)) {
                    row[size_t(keys.first()->Index())] = query.lastInsertId();
                }
                // Read-back rows are applied only after the commit; a rollback drops them with
                // everything else.
                stored.append({record.Id, std::move(row)});
            }
        }
        prepared.clear(); // finished statements, so the commit finds none open
        if (!db.commit())
            throw EApplyUpdatesError(
                QStringLiteral("%1: the changes to table %2 could not be committed: %3; nothing was saved")
                    .arg(Describe(), table, db.lastError().text()));
    } catch (...) {
        prepared.clear(); // no statement may stay open over the rollback
        db.rollback();
        throw;
    }
    // Written: what the records hold now is what the server holds.
    bool readBack = false;
    // Rows are found again by id, since the id of a record stays fixed through the apply; each
    // stored row is re-encoded in place.
    for (auto& [id, row] : stored) {
        const int index = Store().IndexOfId(id);
        if (index < 0)
            continue;
        Store().Records[size_t(index)].Data = EncodeRecord(row);
        readBack = true;
    }
    MergeChangeLog();
    // A data set change event is sent only when some inserted row was re-encoded.
    if (readBack)
        DataEvent(deDataSetChange);
}

void TSqlDataSet::Refresh()
{
    if (!Active())
        RaiseError(QStringLiteral("The data set is not open"));
    CheckBrowseMode();
    const QList<TField*> keys = KeyFields();
    // Without key fields, fresh rows cannot be matched to old ones, so the pending changes could
    // not be kept.
    if (ChangeCount() > 0 && keys.isEmpty())
        RaiseError(QStringLiteral("Pending changes can be kept over a refresh only with key fields (pfInKey)"));
    // Passing false keeps the fields as they are; a changed set of columns raises an error
    // instead.
    TRecordStore fresh = ReadRecords(false);
    const int count = FieldCount();
    // Rows keep their ids (and so their bookmarks) by key; pending changes go
    // over the fresh rows.
    if (!keys.isEmpty()) {
        auto keyOf = [&](const QByteArray& record) {
            QVariantList parts;
            for (const TField* field : keys)
                parts.append(RecordCodec::Decode(record, field->Index()));
            // The key is the key fields' decoded values, in the order KeyFields returns them.
            return Values::TRecordKey(parts);
        };
        // The user's changes (fields that differ from what was read) over the server's row.
        auto merge = [&](const QByteArray& server, const QByteArray& asRead, const QByteArray& mine) {
            const std::vector<QVariant> before = Decoded(asRead, count);
            const std::vector<QVariant> edited = Decoded(mine, count);
            std::vector<QVariant> merged = Decoded(server, count);
            // Example: read as Price 10 and Qty 2, then edited to Price 12, while the server now
            // has Price 10 and Qty 5. The merged row has Price 12 and Qty 5.
            for (size_t i = 0; i < size_t(count); ++i)
                if (!(edited[i] == before[i] && edited[i].isNull() == before[i].isNull()))
                    merged[i] = edited[i];
            return EncodeRecord(merged);
        };
        fresh.CarryOver(Store(), keyOf, merge);
    }
    ReplaceStore(std::move(fresh)); // the current row stays current by its id
}
