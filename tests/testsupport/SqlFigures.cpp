/*
 * Checks a pivot result against SQLite. Mismatch walks every cell and takes the row and column
 * group paths from the header cells with LinePath. It asks Groups for that combined grouping's
 * aggregates, with one GROUP BY query per column list and data field, cached in FCache. Figure
 * turns a group's aggregates into the summary the pivot field asked for. TupleKey gives each tuple
 * of group values one text, so SQL rows and header paths meet in the same hash. With allLeaves,
 * DistinctTuples also checks that the innermost header lines are exactly the table's distinct
 * tuples.
 */
#include "tests/testsupport/SqlFigures.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

// Nulls, texts and numbers get distinct tags, so a null never equals a text. A number gives one
// key whether it is stored as an integer or a real: 3 and 3.0 both become "n:3". Seventeen
// significant digits keep different doubles apart.
QString TupleKey(const QVariantList& values)
{
    QStringList parts;
    for (const QVariant& v : values) {
        if (v.isNull())
            parts << QStringLiteral("<null>");
        else if (v.typeId() == QMetaType::QString)
            parts << QStringLiteral("s:") + v.toString();
        else
            parts << QStringLiteral("n:") + QString::number(v.toDouble(), 'g', 17);
    }
    return parts.join(u'|');
}

TSqlFigures::TSqlFigures(QSqlDatabase db, QString table, QString where)
    : FDb(std::move(db)), FTable(std::move(table)), FWhere(std::move(where))
{}

QVariantList TSqlFigures::LinePath(const QList<TPivotHeaderCell>& headers, int line)
{
    const TPivotHeaderCell* deepest = nullptr;
    for (const TPivotHeaderCell& cell : headers)
        if (cell.Kind != hkDataField && cell.Line <= line && line < cell.Line + cell.LineSpan &&
            (!deepest || cell.Level > deepest->Level))
            deepest = &cell;
    return deepest && deepest->Kind != hkGrandTotal ? deepest->Path : QVariantList();
}

// Results are cached by column list and field, so each grouping's query runs once for the life of
// this object.
const TSqlFigures::TGroups& TSqlFigures::Groups(const QStringList& columns, const QString& field)
{
    const QString cacheKey = columns.join(u',') + u'/' + field;
    auto it = FCache.find(cacheKey);
    if (it != FCache.end())
        return *it;
    // Deviations from each group's own mean, joined back: a two-pass variance,
    // SQLite having no aggregate of its own for it.
    QStringList outer, on;
    for (const QString& c : columns) {
        outer << QStringLiteral("t.") + c;
        on << QStringLiteral("t.%1 IS g.%1").arg(c);
    }
    // With no columns, both GROUP BY clauses are left out and the join condition becomes 1, so the
    // query gives one row for the whole filtered table.
    const QString groupBy = columns.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + columns.join(u',');
    const QString outerGroupBy = columns.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + outer.join(u',');
    // Both the rows and their group means read the same filtered subquery, so each mean covers
    // exactly the rows it is subtracted from.
    const QString source = QStringLiteral("(SELECT * FROM %1 WHERE %2)").arg(FTable, FWhere);
    // The columns are the k group columns, then COUNT(*), sum, min, max, average, the non-null
    // count and the summed squared deviations. Null values drop out of the last SUM. With values 2
    // and 4, the mean is 3 and the squared deviations are 1 + 1 = 2.
    const QString sql =
        QStringLiteral("SELECT %1 COUNT(*), SUM(t.%2), MIN(t.%2), MAX(t.%2), AVG(t.%2), COUNT(t.%2), "
                       "SUM((t.%2 - g.m) * (t.%2 - g.m)) FROM %3 t JOIN (SELECT %4 AVG(%2) AS m FROM %3%5) g "
                       "ON %6%7")
            .arg(columns.isEmpty() ? QString() : outer.join(u',') + u',', field, source,
                 columns.isEmpty() ? QString() : columns.join(u',') + u',', groupBy,
                 on.isEmpty() ? QStringLiteral("1") : on.join(QStringLiteral(" AND ")), outerGroupBy);
    QSqlQuery query(FDb);
    // A malformed statement aborts the test run and prints the SQL and the error.
    if (!query.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    TGroups groups;
    const int k = int(columns.size());
    while (query.next()) {
        QVariantList tuple;
        for (int i = 0; i < k; ++i)
            tuple << query.value(i);
        TGroup g;
        // The aggregates sit at indexes k through k + 6, right after the group columns and in the
        // SELECT's order.
        g.Count = query.value(k).toDouble();
        g.Sum = query.value(k + 1);
        g.Min = query.value(k + 2);
        g.Max = query.value(k + 3);
        g.Avg = query.value(k + 4);
        g.N = query.value(k + 5).toDouble();
        g.SquaredDeviations = query.value(k + 6).toDouble();
        // A query without GROUP BY over no rows still returns one row, with COUNT(*) 0. Skipping
        // it leaves that group absent, so Mismatch expects an empty cell there.
        if (g.Count > 0)
            groups.insert(TupleKey(tuple), g);
    }
    return *FCache.insert(cacheKey, groups);
}

// Count is COUNT(*), so rows with a null field count too. Sum, Min, Max and Average are empty when
// SQL gives NULL, that is, when the group has no non-null value. Sample figures need N ≥ 2 and
// population figures N ≥ 1. With N = 3 and squared deviations 8: variance 4, deviation 2,
// population variance 8/3.
std::optional<double> TSqlFigures::Figure(const TGroup& g, TcxPivotGridSummaryType type)
{
    auto orEmpty = [](const QVariant& v) { return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble()); };
    switch (type) {
    case stCount:
        return g.Count;
    case stSum:
        return orEmpty(g.Sum);
    case stMin:
        return orEmpty(g.Min);
    case stMax:
        return orEmpty(g.Max);
    case stAverage:
        return orEmpty(g.Avg);
    case stVariance:
        return g.N > 1 ? std::optional<double>(g.SquaredDeviations / (g.N - 1)) : std::nullopt;
    case stVarianceP:
        return g.N > 0 ? std::optional<double>(g.SquaredDeviations / g.N) : std::nullopt;
    case stStdDev:
        return g.N > 1 ? std::optional<double>(std::sqrt(g.SquaredDeviations / (g.N - 1))) : std::nullopt;
    case stStdDevP:
        return g.N > 0 ? std::optional<double>(std::sqrt(g.SquaredDeviations / g.N)) : std::nullopt;
    }
    // Any other summary type has no SQL figure, so the pivot must leave such a cell empty to
    // match.
    return std::nullopt;
}

// Keys are made with TupleKey, as Groups makes them, so the set compares with header paths. SELECT
// DISTINCT treats NULLs as equal, so a null value forms one tuple.
QSet<QString> TSqlFigures::DistinctTuples(const QStringList& columns)
{
    QSqlQuery query(FDb);
    query.exec(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3").arg(columns.join(u','), FTable, FWhere));
    QSet<QString> tuples;
    while (query.next()) {
        QVariantList tuple;
        for (int i = 0; i < columns.size(); ++i)
            tuple << query.value(i);
        tuples << TupleKey(tuple);
    }
    return tuples;
}

// Returns an empty text when every cell agrees. Otherwise it describes the first differing cell in
// row-major order: summary, field, indexes, both paths and both values.
QString TSqlFigures::Mismatch(const TPivotGrid& grid, const TPivotResult& result, bool allLeaves)
{
    QStringList rowFields, columnFields;
    for (int f : grid.AreaFields(faRow))
        rowFields << grid.Field(f).FieldName;
    for (int f : grid.AreaFields(faColumn))
        columnFields << grid.Field(f).FieldName;

    if (allLeaves) {
        // Only lines whose path is as long as the area has fields count as leaves; subtotal and
        // grand-total lines have shorter paths and drop out.
        auto leaves = [](const QList<TPivotHeaderCell>& headers, int lines, qsizetype depth) {
            QSet<QString> keys;
            for (int l = 0; l < lines; ++l)
                if (const QVariantList path = LinePath(headers, l); path.size() == depth)
                    keys << TupleKey(path);
            return keys;
        };
        // An area with no fields is skipped, since it has no tuples to compare.
        if (!rowFields.isEmpty() &&
            leaves(result.RowHeaders(), result.RowCount(), rowFields.size()) != DistinctTuples(rowFields))
            return QStringLiteral("the innermost row groups differ from SQL's");
        if (!columnFields.isEmpty() &&
            leaves(result.ColumnHeaders(), result.ColumnCount(), columnFields.size()) != DistinctTuples(columnFields))
            return QStringLiteral("the innermost column groups differ from SQL's");
    }

    for (int r = 0; r < result.RowCount(); ++r) {
        const QVariantList rowPath = LinePath(result.RowHeaders(), r);
        for (int c = 0; c < result.ColumnCount(); ++c) {
            const QVariantList columnPath = LinePath(result.ColumnHeaders(), c);
            const TPivotDataFieldInfo& info = result.DataFields().at(result.ColumnLine(c).DataField);
            // The grouping takes as many leading row fields as the row path is long, and as many
            // column fields as the column path. Row path [A] with column path [X, Y] groups by the
            // first row field and both column fields. This matches the rowPath + columnPath key.
            const QStringList by = rowFields.mid(0, rowPath.size()) + columnFields.mid(0, columnPath.size());
            const TGroups& groups = Groups(by, grid.Field(info.Field).FieldName);
            const auto g = groups.constFind(TupleKey(rowPath + columnPath));
            // A combination SQL has no group for expects an empty cell.
            const std::optional<double> expected = g == groups.constEnd() ? std::nullopt : Figure(*g, info.SummaryType);
            const std::optional<double> actual = result.Value(r, c);
            // The cells are equal when both are empty, or when both are present and within a
            // relative 1e-9 of the larger magnitude, with a floor of 1. So 1e12 tolerates a
            // difference of 1000, and 0.5 tolerates 1e-9.
            const double e = expected.value_or(0), a = actual.value_or(0);
            const bool same = expected.has_value() == actual.has_value() &&
                              std::fabs(e - a) <= 1e-9 * std::max({1.0, std::fabs(e), std::fabs(a)});
            if (!same)
                return QStringLiteral("%1 of %2 at row %3 [%4] column %5 [%6]: pivot %7, SQL %8")
                    .arg(SummaryTypeName(info.SummaryType), grid.Field(info.Field).FieldName)
                    .arg(r)
                    .arg(TupleKey(rowPath))
                    .arg(c)
                    .arg(TupleKey(columnPath), actual ? QString::number(a, 'g', 17) : QStringLiteral("empty"),
                         expected ? QString::number(e, 'g', 17) : QStringLiteral("empty"));
        }
    }
    return {};
}
