#include "platform/data/SqlDataSet.h"

#include "platform/data/DataLog.h"
#include "platform/data/SqlTypes.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>

namespace {

// The ":name" parameters of a query, skipping quoted text, comments and "::"
// casts. positional gets the query with each parameter as "?" and uses the
// names in order of use (a name may come more than once): the driver then
// binds by position and never reads parameter names out of comments.
QStringList ParseParamNames(const QString& sql, QString* positional = nullptr, QStringList* uses = nullptr)
{
    QStringList names;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype end = sql.indexOf(c, i + 1);
            i = end < 0 ? sql.size() : end;
        } else if (c == u'-' && i + 1 < sql.size() && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? sql.size() : end;
        } else if (c == u'/' && i + 1 < sql.size() && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 1;
        } else if (c == u':' && i + 1 < sql.size() && sql.at(i + 1) == u':') {
            ++i;
        } else if (c == u':' && i + 1 < sql.size() && (sql.at(i + 1).isLetter() || sql.at(i + 1) == u'_')) {
            qsizetype end = i + 1;
            while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == u'_'))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
            if (positional) {
                *positional += QStringView(sql).mid(copied, i - copied);
                *positional += u'?';
                copied = end;
                uses->append(name);
            }
            i = end - 1;
        }
    }
    if (positional)
        *positional += QStringView(sql).mid(copied);
    return names;
}

// "SELECT ... FROM table [WHERE|ORDER|GROUP|LIMIT ...]" names its one table.
QString TableOfSql(const QString& sql)
{
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+(\"[^\"]+\"|[A-Za-z_][\\w]*(?:\\.[A-Za-z_]\\w*)?)"
                                                        "\\s*(?:$|;|\\b(?:WHERE|ORDER|GROUP|LIMIT)\\b)"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = from.match(sql);
    if (!m.hasMatch())
        return {};
    QString table = m.captured(1);
    if (table.startsWith(u'"'))
        table = table.mid(1, table.size() - 2);
    return table;
}

// Values of every field of one record.
std::vector<QVariant> Decoded(const QByteArray& record, int count)
{
    std::vector<QVariant> values(static_cast<size_t>(count));
    RecordCodec::DecodeAll(record, values);
    return values;
}

} // namespace

TSqlDataSet::TSqlDataSet(QObject* parent) : TDataSet(parent) {}

void TSqlDataSet::SetSQL(const QString& sql)
{
    Close();
    FSQL = sql;
    FParamNames = ParseParamNames(sql);
    for (auto it = FParams.begin(); it != FParams.end();)
        it = FParamNames.contains(it.key(), Qt::CaseInsensitive) ? std::next(it) : FParams.erase(it);
}

void TSqlDataSet::SetParam(const QString& name, const QVariant& value)
{
    const QString bare = name.startsWith(u':') ? name.mid(1) : name;
    for (const QString& known : FParamNames) {
        if (known.compare(bare, Qt::CaseInsensitive) == 0) {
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
    return {};
}

QSqlDatabase TSqlDataSet::Database() const
{
    const QString name =
        ConnectionName.isEmpty() ? QString::fromLatin1(QSqlDatabase::defaultConnection) : ConnectionName;
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isValid())
        RaiseError(QStringLiteral("No database connection named '%1'").arg(name));
    if (!db.isOpen() && !db.open())
        RaiseError(QStringLiteral("Connection '%1' cannot be opened: %2").arg(name, db.lastError().text()));
    return db;
}

QVariant TSqlDataSet::BindValue(const QVariant& raw) const
{
    // SQLite has no date types: dates go in as the ISO texts its date functions read.
    if (FDriverName == u"QSQLITE") {
        switch (raw.metaType().id()) {
        case QMetaType::QDate:
            return raw.toDate().toString(Qt::ISODate);
        case QMetaType::QTime:
            return raw.toTime().toString(raw.toTime().msec() ? QStringLiteral("HH:mm:ss.zzz")
                                                             : QStringLiteral("HH:mm:ss"));
        case QMetaType::QDateTime: {
            const QDateTime dt = raw.toDateTime();
            return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        default:
            break;
        }
    }
    return raw;
}

void TSqlDataSet::InternalOpen()
{
    Store() = ReadRecords(true);
}

void TSqlDataSet::DefineFields(const QSqlRecord& record, QList<int>& fieldOfColumn)
{
    QSqlDatabase db = Database();
    // The table, to learn declared types, keys and which columns can be written.
    FFoundTable = UpdateTableName;
    if (FFoundTable.isEmpty() && record.count() > 0) {
        FFoundTable = record.field(0).tableName();
        for (int c = 1; c < record.count(); ++c)
            if (record.field(c).tableName() != FFoundTable)
                FFoundTable.clear();
    }
    if (FFoundTable.isEmpty())
        FFoundTable = TableOfSql(FSQL);
    QHash<QString, QString> declared; // lower-case column name -> declared type
    QStringList keys;
    if (!FFoundTable.isEmpty()) {
        if (FDriverName == u"QSQLITE") {
            QSqlQuery info(db);
            if (info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuotedTable(db)))) {
                while (info.next()) {
                    declared.insert(info.value(1).toString().toLower(), info.value(2).toString());
                    if (info.value(5).toInt() > 0)
                        keys.append(info.value(1).toString().toLower());
                }
            }
        } else {
            const QSqlRecord columns = db.record(FFoundTable);
            for (int c = 0; c < columns.count(); ++c)
                declared.insert(columns.fieldName(c).toLower(), QString());
            const QSqlIndex primary = db.primaryIndex(FFoundTable);
            for (int c = 0; c < primary.count(); ++c)
                keys.append(primary.fieldName(c).toLower());
        }
    }
    // Fields made from an earlier result go, unless this one has them alike.
    bool changed = false;
    for (TField* field : QList<TField*>(FAutoFields)) {
        const int column = record.indexOf(field->FieldName());
        TColumnType type;
        if (column >= 0) {
            const QSqlField f = record.field(column);
            const QString decl =
                FDriverName == u"QSQLITE" ? declared.value(f.name().toLower()) : PostgresDeclaredType(f);
            type = ColumnTypeOf(decl, f.metaType());
        }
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
        if (field && field->FieldKind() != fkData)
            RaiseError(QStringLiteral("Column '%1' has the name of a calculated field").arg(column.name()));
        if (!field) {
            const QString decl =
                FDriverName == u"QSQLITE" ? declared.value(column.name().toLower()) : PostgresDeclaredType(column);
            const TColumnType type = ColumnTypeOf(decl, column.metaType());
            std::unique_ptr<TField> made = CreateField(type.DataType, column.name(), type.Size, type.Precision);
            const bool inTable = declared.contains(column.name().toLower());
            TProviderFlags flags = inTable ? TProviderFlags(pfInUpdate) | pfInWhere : TProviderFlags();
            if (inTable && keys.contains(column.name().toLower()))
                flags |= pfInKey;
            made->SetProviderFlags(flags);
            field = AddField(std::move(made));
            FAutoFields.append(field);
            changed = true;
        }
        fieldOfColumn.append(field->Index());
    }
    for (TField* field : Fields())
        if (field->FieldKind() == fkData && !fieldOfColumn.contains(field->Index()))
            RaiseError(QStringLiteral("Field '%1' is not in the query's result").arg(field->FieldName()));
    if (changed)
        SetFieldsChanged();
}

TRecordStore TSqlDataSet::ReadRecords(bool defineFields)
{
    QSqlDatabase db = Database();
    FDriverName = db.driverName();
    for (const QString& name : FParamNames)
        if (!FParams.contains(name))
            RaiseError(QStringLiteral("Parameter '%1' has no value").arg(name));
    QString positional;
    QStringList uses;
    ParseParamNames(FSQL, &positional, &uses);
    QSqlQuery query(db);
    // Forward-only keeps SQLite from caching every row a second time. The
    // PostgreSQL driver then streams rows, and the metadata lookups below
    // (table names, keys) would cut the stream: there it takes the result whole.
    query.setForwardOnly(FDriverName == u"QSQLITE");
    if (!query.prepare(positional))
        RaiseError(QStringLiteral("SQL cannot be prepared: %1").arg(query.lastError().text()));
    for (const QString& name : uses)
        query.addBindValue(BindValue(Param(name)));
    if (!query.exec())
        RaiseError(QStringLiteral("SQL failed: %1").arg(query.lastError().text()));
    const QSqlRecord record = query.record();
    QList<int> fieldOfColumn;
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
    std::vector<QVariant> values(static_cast<size_t>(FieldCount()));
    const int columns = int(fieldOfColumn.size());
    while (query.next()) {
        for (int c = 0; c < columns; ++c)
            values[size_t(fieldOfColumn[c])] = query.value(c);
        store.Records.push_back({EncodeRecord(values), TRecordStore::NewId()});
    }
    if (query.lastError().isValid())
        RaiseError(QStringLiteral("Reading the rows failed: %1").arg(query.lastError().text()));
    qCDebug(lcData) << Describe() << "read" << store.Records.size() << "rows";
    return store;
}

QString TSqlDataSet::TableForUpdates() const
{
    const QString table = UpdateTableName.isEmpty() ? FFoundTable : UpdateTableName;
    if (table.isEmpty())
        RaiseError(QStringLiteral("No table to write to: set UpdateTableName"));
    return table;
}

QString TSqlDataSet::QuotedTable(const QSqlDatabase& db) const
{
    const QString table = UpdateTableName.isEmpty() ? FFoundTable : UpdateTableName;
    QStringList parts;
    for (const QString& part : table.split(u'.'))
        parts.append(db.driver()->escapeIdentifier(part, QSqlDriver::TableName));
    return parts.join(u'.');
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
    if (ChangeCount() == 0)
        return;
    QSqlDatabase db = Database();
    const QString table = TableForUpdates();
    const QString quotedTable = QuotedTable(db);
    QSqlDriver* driver = db.driver();
    auto quoted = [&](const TField* field) {
        return driver->escapeIdentifier(field->FieldName(), QSqlDriver::FieldName);
    };
    const int count = FieldCount();

    // Each statement binds every value; only identifiers (quoted by the driver)
    // are in the text. Statements of the same text are prepared once.
    std::map<QString, QSqlQuery> prepared;
    auto run = [&](const QString& sql, const QVariantList& values, const QByteArray& record,
                   const char* what) -> QSqlQuery& {
        auto fail = [&](const QSqlQuery& query) {
            return EApplyUpdatesError(
                QStringLiteral("%1: cannot %2 %3 of table %4: %5; nothing was saved")
                    .arg(Describe(), QLatin1String(what), RecordName(record), table, query.lastError().text()));
        };
        auto at = prepared.find(sql);
        if (at == prepared.end()) {
            QSqlQuery query(db);
            if (!query.prepare(sql))
                throw fail(query);
            at = prepared.emplace(sql, std::move(query)).first;
        }
        QSqlQuery& query = at->second;
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        if (!query.exec())
            throw fail(query);
        return query;
    };
    auto where = [&](const QByteArray& original, QVariantList& values) {
        QStringList terms;
        for (const TField* field : Fields()) {
            const TProviderFlags flags = field->ProviderFlags();
            if (field->FieldKind() != fkData || !(flags & (TProviderFlags(pfInWhere) | pfInKey)))
                continue;
            const QVariant raw = RecordCodec::Decode(original, field->Index());
            if (raw.isNull()) {
                terms.append(quoted(field) + QStringLiteral(" IS NULL"));
            } else {
                terms.append(quoted(field) + QStringLiteral(" = ?"));
                values.append(BindValue(raw));
            }
        }
        if (terms.isEmpty())
            RaiseError(QStringLiteral("No key or where fields to find the records of table %1 by").arg(table));
        return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    };
    auto checkOne = [&](QSqlQuery& query, const QByteArray& record) {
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

    // Keys the server gave to inserted records, set once everything is committed.
    QList<QPair<quint64, QVariant>> newKeys;
    const QList<TField*> keys = KeyFields();
    if (!db.transaction())
        RaiseError(QStringLiteral("Cannot start a transaction: %1").arg(db.lastError().text()));
    try {
        for (const TRecord& record : Store().Deleted) {
            QVariantList values;
            const QString sql = QStringLiteral("DELETE FROM ") + quotedTable + where(record.Data, values);
            checkOne(run(sql, values, record.Data, "delete"), record.Data);
        }
        for (const TRecord& record : Store().Records) {
            const auto change = Store().Changes.find(record.Id);
            if (change == Store().Changes.end())
                continue;
            const std::vector<QVariant> now = Decoded(record.Data, count);
            if (change->Status == usModified) {
                const std::vector<QVariant> before = Decoded(change->Original, count);
                QStringList sets;
                QVariantList values;
                for (const TField* field : Fields()) {
                    const size_t i = size_t(field->Index());
                    if (field->FieldKind() != fkData || !field->ProviderFlags().testFlag(pfInUpdate) ||
                        (now[i] == before[i] && now[i].isNull() == before[i].isNull()))
                        continue;
                    sets.append(quoted(field) + QStringLiteral(" = ?"));
                    values.append(now[i].isNull() ? QVariant() : BindValue(now[i]));
                }
                if (sets.isEmpty())
                    continue;
                const QString sql = QStringLiteral("UPDATE ") + quotedTable + QStringLiteral(" SET ") +
                                    sets.join(QStringLiteral(", ")) + where(change->Original, values);
                checkOne(run(sql, values, record.Data, "update"), change->Original);
            } else if (change->Status == usInserted) {
                QStringList names, marks;
                QVariantList values;
                for (const TField* field : Fields()) {
                    const size_t i = size_t(field->Index());
                    if (field->FieldKind() != fkData || !field->ProviderFlags().testFlag(pfInUpdate) || now[i].isNull())
                        continue;
                    names.append(quoted(field));
                    marks.append(QStringLiteral("?"));
                    values.append(BindValue(now[i]));
                }
                const QString sql =
                    names.isEmpty() ? QStringLiteral("INSERT INTO ") + quotedTable + QStringLiteral(" DEFAULT VALUES")
                                    : QStringLiteral("INSERT INTO ") + quotedTable + QStringLiteral(" (") +
                                          names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                          marks.join(QStringLiteral(", ")) + u')';
                QSqlQuery& query = run(sql, values, record.Data, "insert");
                if (keys.size() == 1 && now[size_t(keys.first()->Index())].isNull() &&
                    driver->hasFeature(QSqlDriver::LastInsertId))
                    newKeys.append({record.Id, query.lastInsertId()});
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
    for (const auto& [id, key] : newKeys) {
        const int index = Store().IndexOfId(id);
        if (index < 0 || !key.isValid())
            continue;
        std::vector<QVariant> values = Decoded(Store().Records[size_t(index)].Data, count);
        values[size_t(keys.first()->Index())] = key;
        Store().Records[size_t(index)].Data = RecordCodec::Encode(values.data(), count);
    }
    MergeChangeLog();
    if (!newKeys.isEmpty())
        DataEvent(deDataSetChange);
}

void TSqlDataSet::Refresh()
{
    if (!Active())
        RaiseError(QStringLiteral("The data set is not open"));
    CheckBrowseMode();
    const QList<TField*> keys = KeyFields();
    if (ChangeCount() > 0 && keys.isEmpty())
        RaiseError(QStringLiteral("Pending changes can be kept over a refresh only with key fields (pfInKey)"));
    TRecordStore fresh = ReadRecords(false);
    const int count = FieldCount();
    // Rows keep their ids (and so their bookmarks) by key; pending changes go
    // over the fresh rows.
    if (!keys.isEmpty()) {
        auto keyOf = [&](const QByteArray& record) {
            QVariantList parts;
            for (const TField* field : keys)
                parts.append(RecordCodec::Decode(record, field->Index()));
            return Values::TRecordKey(parts);
        };
        // The user's changes (fields that differ from what was read) over the server's row.
        auto merge = [&](const QByteArray& server, const QByteArray& asRead, const QByteArray& mine) {
            const std::vector<QVariant> before = Decoded(asRead, count);
            const std::vector<QVariant> edited = Decoded(mine, count);
            std::vector<QVariant> merged = Decoded(server, count);
            for (size_t i = 0; i < size_t(count); ++i)
                if (!(edited[i] == before[i] && edited[i].isNull() == before[i].isNull()))
                    merged[i] = edited[i];
            return EncodeRecord(merged);
        };
        fresh.CarryOver(Store(), keyOf, merge);
    }
    ReplaceStore(std::move(fresh)); // the current row stays current by its id
}
