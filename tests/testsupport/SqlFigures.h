#pragma once

#include "platform/pivot/PivotGrid.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>
#include <optional>

// The figures a pivot should show, asked of SQLite with GROUP BY: every cell
// of a result against the group its row and column stand for.
class TSqlFigures
{
public:
    TSqlFigures(QSqlDatabase db, QString table, QString where = QStringLiteral("1"));

    // Compares every cell; on a difference, a description of the first one.
    // allLeaves: every group is expanded, so the innermost lines must be
    // exactly the distinct value tuples of the table.
    QString Mismatch(const TPivotGrid& grid, const TPivotResult& result, bool allLeaves = true);

    // The values of the header line's group, from the outermost level; empty
    // for the grand total.
    static QVariantList LinePath(const QList<TPivotHeaderCell>& headers, int line);

private:
    struct TGroup
    {
        double Count = 0;
        QVariant Sum, Min, Max, Avg;
        double N = 0;
        double SquaredDeviations = 0;
    };
    using TGroups = QHash<QString, TGroup>;

    const TGroups& Groups(const QStringList& columns, const QString& field);
    static std::optional<double> Figure(const TGroup& group, TcxPivotGridSummaryType type);
    QSet<QString> DistinctTuples(const QStringList& columns);

    QSqlDatabase FDb;
    QString FTable, FWhere;
    QHash<QString, TGroups> FCache;
};

// One text for a tuple of group values: numbers by value, whatever their type.
QString TupleKey(const QVariantList& values);
