/*
 * Holds a pivot's fields and the expand state of its groups, and hands the computation to
 * TPivotBuilder. Expand state is kept as exceptions: each field's Expanded flag is the default for
 * groups at its level, and each area's toggled list holds the paths that differ from it.
 * SetExpanded and IsExpanded find a path's level from its length through AreaFields. ExpandAll and
 * CollapseAll reset the defaults and drop the exceptions.
 */
#include "platform/pivot/PivotGrid.h"

#include "platform/pivot/PivotBuilder.h"

#include <algorithm>

TPivotField& TPivotGrid::AddField(const QString& fieldName, TcxPivotGridFieldArea area, TcxPivotGridSummaryType type)
{
    TPivotField field;
    field.FieldName = fieldName;
    field.Area = area;
    field.SummaryType = type;
    // The new field goes one past the highest AreaIndex in its area, so it comes last even when
    // there are gaps. Indexes 0 and 3 give 4; an empty area gives 0.
    for (const TPivotField& other : FFields)
        if (other.Area == area)
            field.AreaIndex = std::max(field.AreaIndex, other.AreaIndex + 1);
    FFields.push_back(field);
    return FFields.back();
}

QList<int> TPivotGrid::AreaFields(TcxPivotGridFieldArea area) const
{
    QList<int> fields;
    for (int f = 0; f < FieldCount(); ++f)
        if (FFields[f].Visible && FFields[f].Area == area)
            fields << f;
    // A stable sort keeps fields with equal AreaIndex in the order they were added.
    std::stable_sort(fields.begin(), fields.end(),
                     [&](int a, int b) { return FFields[a].AreaIndex < FFields[b].AreaIndex; });
    return fields;
}

const QList<QVariantList>& TPivotGrid::ToggledPaths(TcxPivotGridFieldArea area) const
{
    // A static, so the filter and data areas, which have no expand state, still get a reference
    // that outlives the call.
    static const QList<QVariantList> none;
    return area == faRow ? FRowToggled : area == faColumn ? FColumnToggled : none;
}

void TPivotGrid::SetExpanded(TcxPivotGridFieldArea area, const QVariantList& path, bool expanded)
{
    const QList<int> fields = AreaFields(area);
    // A path of n values names a group at level n-1, which has children only when a field exists
    // at level n. With three row fields, a two-value path expands, but a three-value path is a
    // leaf and is ignored.
    if (path.isEmpty() || path.size() >= fields.size())
        return; // only a group with fields below it expands
    QList<QVariantList>& toggled = area == faRow ? FRowToggled : FColumnToggled;
    const bool byDefault = FFields[fields[path.size() - 1]].Expanded;
    // Removing first keeps each path listed at most once. It is listed again only when it differs
    // from the default, so setting a group back to its default clears its entry.
    toggled.removeAll(path);
    if (expanded != byDefault)
        toggled << path;
}

bool TPivotGrid::IsExpanded(TcxPivotGridFieldArea area, const QVariantList& path) const
{
    const QList<int> fields = AreaFields(area);
    if (path.isEmpty() || path.size() >= fields.size())
        return false;
    // Being listed flips the field's default, so the result is the default XOR membership.
    return FFields[fields[path.size() - 1]].Expanded != ToggledPaths(area).contains(path);
}

void TPivotGrid::ExpandAll()
{
    for (TPivotField& field : FFields)
        field.Expanded = true;
    // Listed paths mean "differs from the default", so under a new default they would flip.
    // Clearing them makes every group follow the new default.
    FRowToggled.clear();
    FColumnToggled.clear();
}

void TPivotGrid::CollapseAll()
{
    for (TPivotField& field : FFields)
        field.Expanded = false;
    FRowToggled.clear();
    FColumnToggled.clear();
}

TPivotResult TPivotGrid::Compute(const TPivotData& data) const
{
    return TPivotBuilder(*this, data).Build();
}

QVariantList TPivotGrid::FieldValues(const TPivotData& data, int field) const
{
    const int index = data.IndexOf(Field(field).FieldName);
    if (index < 0)
        return {};
    const TPivotColumn& column = data.Column(index);
    const std::vector<std::int32_t>& codes = column.Codes();
    // NULL is not among the distinct values, so it is found by scanning the codes for NullCode. It
    // is prepended because header order puts NULL first.
    const bool hasNull = std::find(codes.begin(), codes.end(), TPivotColumn::NullCode) != codes.end();
    const std::vector<std::int32_t>& ranks = column.Ranks();
    QVariantList values(column.Distinct().size());
    for (qsizetype c = 0; c < values.size(); ++c)
        values[ranks[c]] = column.Distinct()[c];
    if (hasNull)
        values.prepend(QVariant());
    return values;
}
