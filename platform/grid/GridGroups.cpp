/*
 * Builds the group rows of a grouped view from rows already sorted in grouping order, then turns
 * them into the lines the view shows. Build walks the rows once. At each row it closes the open
 * groups from the first level whose value changes, then opens new groups from that level down.
 * Groups are stored parent before children, and each records its rows and End, the index just past
 * its last subgroup. Expansion is kept as a set of keys rather than indexes, so it survives a
 * rebuild.
 */
#include "platform/grid/GridGroups.h"

#include "platform/data/Values.h"
#include "platform/grid/GridColumn.h"

int TcxGridGroups::Compare(const QVariant& a, const QVariant& b)
{
    // The data layer's order (SQLite's): NULL first, numbers by value, text, blobs.
    return Values::Compare(a, b);
}

QString TcxGridGroups::RowText(const QString& caption, const QString& value, int count)
{
    return QStringLiteral("%1: %2 (%3 筆)").arg(caption, value.isEmpty() ? QStringLiteral("(空白)") : value).arg(count);
}

void TcxGridGroups::Build(const std::vector<TcxGridColumn*>& columns, const std::vector<std::vector<QVariant>>& values,
                          const std::vector<std::vector<QString>>& texts)
{
    FGroups.clear();
    FLevels = int(columns.size());
    // With no grouping column or no values there are no groups, and Lines yields nothing.
    if (FLevels == 0 || values.empty())
        return;
    // The row count comes from the first level; every level's vector must be at least this long.
    const int rows = int(values.front().size());
    std::vector<int> open(size_t(FLevels), -1); // the group of each level the current row is in
    auto close = [&](int level, int row) {
        for (int l = level; l < FLevels; ++l)
            if (open[size_t(l)] >= 0) {
                TcxGridGroupRow& group = FGroups[size_t(open[size_t(l)])];
                group.RecordCount = row - group.FirstRow;
                group.End = int(FGroups.size());
                open[size_t(l)] = -1;
            }
    };
    for (int row = 0; row < rows; ++row) {
        int level = 0;
        // level stops at the first level whose value differs from the previous row. For example,
        // rows (A, x) then (A, y) differ at level 1, so the level-0 group stays open and only a
        // new level-1 group opens.
        if (row > 0)
            while (level < FLevels &&
                   Compare(values[size_t(level)][size_t(row)], values[size_t(level)][size_t(row - 1)]) == 0)
                ++level;
        // A row equal to the previous one at every level simply joins the groups that are already
        // open.
        if (level == FLevels)
            continue;
        close(level, row);
        for (int l = level; l < FLevels; ++l) {
            TcxGridGroupRow group;
            group.Level = l;
            group.Column = columns[size_t(l)];
            group.Value = values[size_t(l)][size_t(row)];
            group.Text = texts[size_t(l)][size_t(row)];
            group.FirstRow = row;
            const QString parent = l > 0 ? FGroups[size_t(open[size_t(l - 1)])].Key : QString();
            const QVariant& value = group.Value;
            // The key chains the parent's key, the field name and the value. A null value gets its
            // own marker, apart from every text value, so NULL and an empty string give different
            // keys.
            group.Key = parent + QChar(0x1e) + group.Column->DataBinding().FieldName + QChar(0x1f) +
                        (value.isNull() || !value.isValid() ? QStringLiteral("\x01") : u'\x02' + value.toString());
            open[size_t(l)] = int(FGroups.size());
            FGroups.push_back(std::move(group));
        }
    }
    // Closes every group still open, counting up to the last row.
    close(0, rows);
}

void TcxGridGroups::SetExpanded(int group, bool value)
{
    const QString& key = FGroups.at(size_t(group)).Key;
    if (value)
        FExpanded.insert(key);
    else
        FExpanded.remove(key);
}

void TcxGridGroups::FullExpand()
{
    for (const TcxGridGroupRow& group : FGroups)
        FExpanded.insert(group.Key);
}

std::vector<TcxGridLine> TcxGridGroups::Lines(int rowCount, bool expandAll, const std::vector<bool>* rowFilter) const
{
    std::vector<TcxGridLine> lines;
    // Rows kept before each row, so a group knows at once whether it keeps any.
    std::vector<int> kept;
    if (rowFilter) {
        // kept[r] is the number of kept rows before row r, so kept[end] - kept[first] is a group's
        // kept count. For example, the filter 1, 0, 1 gives 0, 1, 1, 2.
        kept.assign(size_t(rowCount) + 1, 0);
        for (int row = 0; row < rowCount; ++row)
            kept[size_t(row) + 1] = kept[size_t(row)] + ((*rowFilter)[size_t(row)] ? 1 : 0);
    }
    lines.reserve(FGroups.size() + (expandAll ? size_t(rowCount) : 0));
    int g = 0;
    while (g < Count()) {
        const TcxGridGroupRow& group = FGroups[size_t(g)];
        // A group with no kept rows is hidden together with all its subgroups.
        if (rowFilter && kept[size_t(group.FirstRow + group.RecordCount)] == kept[size_t(group.FirstRow)]) {
            g = group.End;
            continue;
        }
        lines.push_back({-1, g, false});
        // A collapsed group shows only its own row; jumping to End skips its subtree.
        if (!expandAll && !FExpanded.contains(group.Key)) {
            g = group.End;
            continue;
        }
        // Only the deepest level lists rows. A higher group's rows appear through its subgroups,
        // which follow it at g + 1.
        if (group.Level == FLevels - 1)
            for (int row = group.FirstRow; row < group.FirstRow + group.RecordCount; ++row)
                if (!rowFilter || (*rowFilter)[size_t(row)])
                    lines.push_back({row, -1, false});
        ++g;
    }
    return lines;
}
