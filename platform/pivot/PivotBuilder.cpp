/*
 * Turns a grid's field layout and a TPivotData table into a TPivotResult. The constructor resolves
 * each axis's fields to columns and its toggled paths to codes. Build then filters the rows,
 * groups each axis, sorts the groups into a tree per axis, and lays that tree out as header cells
 * and lines. It also maps each group to the lines its figures feed. Summarise runs last and reads
 * that mapping: it accumulates each innermost row-by-column cell once, then merges every cell into
 * each row-line and column-line pair it belongs to.
 */
#include "platform/pivot/PivotBuilder.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Gives a header its text. NULL shows as empty. A double that is a whole number within 2^53 prints
// as an integer, so 3.0 becomes "3". Any other double prints with 15 significant digits, and other
// values use QVariant's own text.
QString ValueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double) {
        // A whole number a double holds exactly prints whole (no exponent).
        const double v = value.toDouble();
        if (v == std::trunc(v) && std::abs(v) <= 9007199254740992.0)
            return QString::number(qint64(v));
        return QString::number(v, 'g', 15);
    }
    return value.toString();
}

// Throws when the grid names a field the data lacks, so a bad field name stops the computation
// before any grouping starts.
const TPivotColumn& ColumnOf(const TPivotData& data, const TPivotField& field)
{
    const int index = data.IndexOf(field.FieldName);
    if (index < 0)
        throw Exception(QStringLiteral("Field '%1' not found").arg(field.FieldName));
    return data.Column(index);
}

} // namespace

TPivotBuilder::TPivotBuilder(const TPivotGrid& grid, const TPivotData& data) : FGrid(grid), FData(data)
{
    SetUpAxis(FRows, faRow);
    SetUpAxis(FColumns, faColumn);
    FRows.TotalsNear = grid.OptionsView.RowTotalsLocation == rtlNear;
    FRows.Totals = grid.OptionsView.RowTotals;
    FRows.GrandTotals = grid.OptionsView.RowGrandTotals;
    FColumns.TotalsNear = grid.OptionsView.ColumnTotalsLocation == ctlNear;
    FColumns.Totals = grid.OptionsView.ColumnTotals;
    FColumns.GrandTotals = grid.OptionsView.ColumnGrandTotals;
    FDataFields = grid.AreaFields(faData);
    // Only checks that every data field has a column. The reference is discarded, and ColumnOf
    // throws for a field the data lacks.
    for (int f : FDataFields)
        ColumnOf(data, grid.Field(f));
}

void TPivotBuilder::SetUpAxis(TAxis& axis, TcxPivotGridFieldArea area) const
{
    axis.Area = area;
    axis.Fields = FGrid.AreaFields(area);
    for (int f : axis.Fields)
        axis.Columns.push_back(&ColumnOf(FData, FGrid.Field(f)));
    // Paths to codes; a path naming a value no row holds toggles nothing.
    for (const QVariantList& path : FGrid.ToggledPaths(area)) {
        // Only levels above the innermost can be expanded, so a path as long as the field list is
        // dropped. With fields Country and City, [France] toggles one node, while [France, Paris]
        // is ignored.
        if (path.isEmpty() || path.size() >= qsizetype(axis.Columns.size()))
            continue;
        std::vector<std::int32_t> codes;
        for (qsizetype l = 0; l < path.size(); ++l)
            codes.push_back(axis.Columns[l]->Find(path[l]));
        if (std::find(codes.begin(), codes.end(), TPivotColumn::Missing) == codes.end())
            axis.Toggled.insert(codes);
    }
}

// Returns one flag per data row, set to 0 when the row's value in some visible field is among that
// field's ExcludedValues. The exclusions of hidden fields are ignored, and the vector stays empty
// when no visible field excludes anything.
std::vector<std::uint8_t> TPivotBuilder::KeptRows() const
{
    std::vector<std::uint8_t> keep;
    for (int f = 0; f < FGrid.FieldCount(); ++f) {
        const TPivotField& field = FGrid.Field(f);
        if (!field.Visible || field.ExcludedValues.isEmpty())
            continue;
        const TPivotColumn& column = ColumnOf(FData, field);
        // Excluded by code, shifted by one so that NULL (-1) has a place.
        std::vector<std::uint8_t> excluded(column.Distinct().size() + 1, 0);
        for (const QVariant& value : field.ExcludedValues) {
            const std::int32_t code = column.Find(value);
            // An excluded value that no row holds changes nothing.
            if (code != TPivotColumn::Missing)
                excluded[std::size_t(code + 1)] = 1;
        }
        // The vector is allocated at the first field that filters, with every row kept. Later
        // fields can only clear flags, so a row survives only if no field excludes it.
        if (keep.empty())
            keep.assign(std::size_t(FData.RowCount()), 1);
        const std::vector<std::int32_t>& codes = column.Codes();
        // Example: codes [0, -1, 1] with excluded [1, 0, 1] (NULL and code 1 excluded) leave the
        // flags [1, 0, 0].
        for (std::size_t i = 0; i < keep.size(); ++i)
            keep[i] &= std::uint8_t(!excluded[std::size_t(codes[i] + 1)]);
    }
    return keep;
}

QVariant TPivotBuilder::GroupValue(const TAxis& axis, int level, std::int32_t code) const
{
    return code == TPivotColumn::NullCode ? QVariant() : axis.Columns[level]->Distinct()[code];
}

// Builds one node per distinct prefix of group values, with each node's children in sort order,
// and records each group's deepest node in LeafOfGroup. With no fields on the axis it makes no
// nodes, and every LeafOfGroup entry stays -1.
void TPivotBuilder::BuildTree(TAxis& axis) const
{
    const int levels = int(axis.Columns.size());
    const std::int32_t groups = axis.Groups.Count();
    axis.LeafOfGroup.assign(std::size_t(groups), -1);
    if (levels == 0)
        return;
    // Each group's sort key: its value's rank at every level (NULL first).
    std::vector<std::int32_t> codes(std::size_t(groups) * levels), ranks(codes.size());
    for (int l = 0; l < levels; ++l) {
        const std::vector<std::int32_t>& rowCodes = axis.Columns[l]->Codes();
        const std::vector<std::int32_t>& rankOf = axis.Columns[l]->Ranks();
        for (std::int32_t g = 0; g < groups; ++g) {
            // A group's values are read from its representative row, since every row of the group
            // shares them.
            const std::int32_t code = rowCodes[std::size_t(axis.Groups.Representative[g])];
            codes[std::size_t(g) * levels + l] = code;
            // NULL gets rank -1, below every real rank (those start at 0), so NULL groups sort
            // first at each level.
            ranks[std::size_t(g) * levels + l] = code == TPivotColumn::NullCode ? -1 : rankOf[code];
        }
    }
    std::vector<std::int32_t> order(static_cast<std::size_t>(groups));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return std::lexicographical_compare(
            ranks.begin() + std::ptrdiff_t(a) * levels, ranks.begin() + std::ptrdiff_t(a + 1) * levels,
            ranks.begin() + std::ptrdiff_t(b) * levels, ranks.begin() + std::ptrdiff_t(b + 1) * levels);
    });
    // Sorted, the groups of one parent are neighbours: a new node starts where
    // a level's code differs from the previous group's, or a level above did.
    std::vector<int> open(std::size_t(levels), -1);
    // The pointer is null for the first group, which opens a node at every level; the
    // short-circuit in the fresh test keeps it from being read then.
    const std::int32_t* previous = nullptr;
    for (std::int32_t g : order) {
        const std::int32_t* current = &codes[std::size_t(g) * levels];
        bool fresh = previous == nullptr;
        for (int l = 0; l < levels; ++l) {
            // Codes can be compared instead of ranks, because distinct codes have distinct ranks.
            // Once a level differs, every deeper level opens a new node even when its code
            // repeats. Example: the sorted groups (A,x), (A,y), (B,x) give the nodes A, A/x, A/y,
            // B and B/x.
            fresh = fresh || current[l] != previous[l];
            if (!fresh)
                continue;
            TAxis::TNode node;
            node.Level = l;
            node.Code = current[l];
            // open[l - 1] is the node just opened or kept at the level above, which is this node's
            // parent.
            node.Parent = l == 0 ? -1 : open[l - 1];
            const int id = int(axis.Nodes.size());
            axis.Nodes.push_back(node);
            (l == 0 ? axis.Roots : axis.Nodes[node.Parent].Children).push_back(id);
            open[l] = id;
        }
        axis.LeafOfGroup[g] = open[levels - 1];
        previous = current;
    }
}

void TPivotBuilder::LayOut(TAxis& axis) const
{
    const int levels = int(axis.Columns.size());
    std::vector<std::int32_t> path;
    QVariantList values;
    for (int root : axis.Roots)
        LayOutNode(axis, root, path, values);
    // A data-bearing axis without fields always gets the grand-total line, since that line is then
    // the only place its figures can go. An axis with no groups gets no lines at all.
    const bool grand = axis.Groups.Count() > 0 && (levels == 0 || axis.GrandTotals);
    if (grand) {
        TPivotHeaderCell cell;
        cell.Kind = hkGrandTotal;
        cell.LevelSpan = std::max(levels, 1);
        cell.Line = int(axis.Lines.size());
        cell.Text = FGrid.OptionsView.GrandTotalText;
        axis.Headers << cell;
        // Level -1 marks the grand-total line; MapGroupsToLines recognises it by that.
        axis.Lines.push_back(TPivotLine{-1, true, -1});
    }
    MapGroupsToLines(axis);
}

// Emits one node and its subtree. path and values are stacks shared by the whole recursion,
// holding the codes and values from the root down to this node; each call pushes one entry and
// pops it before returning.
void TPivotBuilder::LayOutNode(TAxis& axis, int node, std::vector<std::int32_t>& path, QVariantList& values) const
{
    const int levels = int(axis.Columns.size());
    const int level = axis.Nodes[node].Level;
    const TPivotField& field = FGrid.Field(axis.Fields[level]);
    path.push_back(axis.Nodes[node].Code);
    values << GroupValue(axis, level, axis.Nodes[node].Code);

    TPivotHeaderCell cell;
    cell.Level = level;
    cell.Field = axis.Fields[level];
    cell.Value = values.last();
    cell.Text = ValueText(cell.Value);
    cell.Path = values;
    cell.Expandable = level < levels - 1;
    // A node is expanded when its field's Expanded setting and its membership in Toggled disagree,
    // so a toggled path flips the field's default.
    cell.Expanded = cell.Expandable && (field.Expanded != axis.Toggled.contains(path));
    cell.Line = int(axis.Lines.size());

    // A collapsed node gets one line that carries the figures of its whole subtree, and its cell
    // spans the remaining levels.
    if (!cell.Expanded) {
        cell.LevelSpan = levels - level;
        axis.Nodes[node].Line = cell.Line;
        axis.Headers << cell;
        axis.Lines.push_back(TPivotLine{level, false, -1});
    } else {
        TPivotHeaderCell total = cell;
        total.Kind = hkTotal;
        total.LevelSpan = levels - level;
        total.Expandable = total.Expanded = false;
        // TotalText receives the value's text as its %1.
        total.Text = FGrid.OptionsView.TotalText.arg(cell.Text);
        // The total line also becomes the node's figure line, so an expanded node has a figure
        // line only when Totals is on.
        auto addTotal = [&] {
            total.Line = int(axis.Lines.size());
            axis.Nodes[node].Line = total.Line;
            axis.Headers << total;
            axis.Lines.push_back(TPivotLine{level, true, -1});
        };
        if (axis.Totals && axis.TotalsNear)
            addTotal();
        // The header starts at the first child line, after the near total if there is one.
        cell.Line = int(axis.Lines.size());
        // The header is kept by index because the recursion keeps appending to Headers.
        const int headerAt = int(axis.Headers.size());
        axis.Headers << cell;
        for (int child : axis.Nodes[node].Children)
            LayOutNode(axis, child, path, values);
        axis.Headers[headerAt].LineSpan = int(axis.Lines.size()) - cell.Line;
        if (axis.Totals && !axis.TotalsNear)
            addTotal();
    }
    path.pop_back();
    values.removeLast();
}

void TPivotBuilder::MapGroupsToLines(TAxis& axis)
{
    // When the grand-total line exists it is the last line, recognised by Level < 0.
    const int grandLine = axis.Lines.empty() || axis.Lines.back().Level >= 0 ? -1 : int(axis.Lines.size()) - 1;
    axis.GroupLineStart.assign(1, 0);
    for (std::int32_t g = 0; g < axis.Groups.Count(); ++g) {
        // A node inside a collapsed subtree never got a line, so walking up reaches the collapsed
        // ancestor whose line stands for it.
        for (int n = axis.LeafOfGroup[g]; n >= 0; n = axis.Nodes[n].Parent)
            if (axis.Nodes[n].Line >= 0)
                axis.GroupLines.push_back(axis.Nodes[n].Line);
        if (grandLine >= 0)
            axis.GroupLines.push_back(grandLine);
        axis.GroupLineStart.push_back(std::int32_t(axis.GroupLines.size()));
    }
}

TPivotResult TPivotBuilder::Build()
{
    const std::vector<std::uint8_t> keep = KeptRows();
    // Both axes are grouped over the same kept rows.
    FRows.Groups = GroupRows(FRows.Columns, FData.RowCount(), keep);
    FColumns.Groups = GroupRows(FColumns.Columns, FData.RowCount(), keep);
    // BuildTree fills Nodes and LeafOfGroup, which LayOut and MapGroupsToLines then read.
    for (TAxis* axis : {&FRows, &FColumns}) {
        BuildTree(*axis);
        LayOut(*axis);
    }

    TPivotResult result;
    for (int f : FDataFields) {
        const TPivotField& field = FGrid.Field(f);
        result.FDataFields << TPivotDataFieldInfo{f, field.Caption.isEmpty() ? field.FieldName : field.Caption,
                                                  field.SummaryType, field.DisplayFormat};
    }
    const int dataFields = int(FDataFields.size());
    // With no data fields each group column still takes one column.
    const int spread = std::max(dataFields, 1);
    result.FRowLevels = std::max(int(FRows.Columns.size()), 1);
    result.FRowHeaders = FRows.Headers;
    result.FRowLines = FRows.Lines;
    // Every group column becomes one column a data field; with two or more,
    // their captions form the innermost column level.
    const int baseLevels = std::max(int(FColumns.Columns.size()), 1);
    result.FColumnLevels = baseLevels + (dataFields >= 2 ? 1 : 0);
    // This count is taken before spreading, and Summarise uses it as the width of its figure keys.
    result.FGroupColumns = int(FColumns.Lines.size());
    for (TPivotHeaderCell cell : FColumns.Headers) {
        cell.Line *= spread;
        cell.LineSpan *= spread;
        result.FColumnHeaders << cell;
    }
    for (std::size_t c = 0; c < FColumns.Lines.size(); ++c)
        for (int d = 0; d < spread; ++d) {
            TPivotLine line = FColumns.Lines[c];
            line.DataField = dataFields > 0 ? d : -1;
            result.FColumnLines.push_back(line);
            // With two or more data fields, one caption goes under each spread column, at the
            // level just below the group levels.
            if (dataFields >= 2) {
                TPivotHeaderCell caption;
                caption.Kind = hkDataField;
                caption.Level = baseLevels;
                caption.Line = int(c) * spread + d;
                caption.Field = FDataFields[d];
                caption.Text = result.FDataFields[d].Caption;
                result.FColumnHeaders << caption;
            }
        }
    if (dataFields > 0)
        Summarise(result);
    return result;
}

void TPivotBuilder::Summarise(TPivotResult& result) const
{
    struct TInput
    {
        const double* Values; // null for a count: it needs no values
        bool Moments;
    };
    std::vector<TInput> inputs;
    for (int f : FDataFields) {
        const TPivotField& field = FGrid.Field(f);
        const TcxPivotGridSummaryType type = field.SummaryType;
        // A count passes no values. Every other summary reads the column's Numbers view.
        inputs.push_back(TInput{type == stCount ? nullptr : ColumnOf(FData, field).Numbers().data(),
                                type == stStdDev || type == stStdDevP || type == stVariance || type == stVarianceP});
    }
    const std::size_t fields = inputs.size();

    // One pass over the rows into the cells of innermost groups.
    const std::int64_t rowGroups = FRows.Groups.Count(), columnGroups = FColumns.Groups.Count();
    const std::int32_t* rowOf = FRows.Groups.Of.data();
    const std::int32_t* columnOf = FColumns.Groups.Of.data();
    std::vector<TPivotAccumulator> cells;
    std::vector<std::int32_t> cellRow, cellColumn;
    auto pass = [&](auto&& cellOf) {
        for (std::int64_t i = 0; i < FData.RowCount(); ++i) {
            const std::int32_t g = rowOf[i];
            // Rows without a row group are skipped.
            if (g < 0)
                continue;
            const std::int32_t h = columnOf[i];
            // g * columnGroups + h gives each row and column group pair its own key. Example: with
            // 4 column groups, row group 2 and column group 3 give key 11.
            const std::int32_t cell = cellOf(std::uint64_t(g) * std::uint64_t(columnGroups) + std::uint64_t(h));
            // An id equal to the number of cells seen so far opens a new cell. That cell gets one
            // accumulator per data field and records its row and column group.
            if (std::size_t(cell) == cellRow.size()) {
                cells.resize(cells.size() + fields);
                cellRow.push_back(g);
                cellColumn.push_back(h);
            }
            // Accumulator d of cell c sits at c * fields + d.
            TPivotAccumulator* a = &cells[std::size_t(cell) * fields];
            for (std::size_t d = 0; d < fields; ++d) {
                if (inputs[d].Values)
                    a[d].Add(inputs[d].Values[i], inputs[d].Moments);
                else
                    ++a[d].Rows;
            }
        }
    };
    // The key range rowGroups * columnGroups is computed in 64 bits. WithDenseIds receives it with
    // the row count and runs pass.
    WithDenseIds(std::uint64_t(rowGroups) * std::uint64_t(columnGroups), std::uint64_t(FData.RowCount()), pass);

    // Every figure of the table merged from the cells under it.
    std::vector<TPivotAccumulator> merged;
    const std::uint64_t width = std::uint64_t(result.FGroupColumns);
    for (std::size_t c = 0; c < cellRow.size(); ++c) {
        const std::int32_t g = cellRow[c], h = cellColumn[c];
        for (std::int32_t r = FRows.GroupLineStart[g]; r < FRows.GroupLineStart[g + 1]; ++r)
            for (std::int32_t k = FColumns.GroupLineStart[h]; k < FColumns.GroupLineStart[h + 1]; ++k) {
                // The key is rowLine * width + columnLine, using the unspread column count, so
                // each figure has one key. FCellIndex.Intern turns that key into a dense index.
                const std::uint64_t key = std::uint64_t(FRows.GroupLines[r]) * width + FColumns.GroupLines[k];
                const std::int32_t at = result.FCellIndex.Intern(key);
                // A new index opens one accumulator per data field, laid out like the cells.
                if (std::size_t(at) * fields == merged.size())
                    merged.resize(merged.size() + fields);
                for (std::size_t d = 0; d < fields; ++d)
                    merged[std::size_t(at) * fields + d].Merge(cells[c * fields + d]);
            }
    }
    result.FValues.resize(merged.size());
    for (std::size_t i = 0; i < merged.size(); ++i)
        result.FValues[i] = merged[i].Result(result.FDataFields[int(i % fields)].SummaryType).value_or(std::nan(""));
}
