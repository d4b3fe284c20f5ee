/*
 * Reads figures from a computed pivot's sparse store. Value turns (row, column) into a key for
 * FCellIndex and picks the data field's slot. Cell adds the total flags and the formatted text.
 */
#include "platform/pivot/PivotResult.h"

#include "platform/pivot/PivotFormat.h"

#include <cmath>

std::optional<double> TPivotResult::Value(int row, int column) const
{
    const TPivotLine& columnLine = FColumnLines.at(column);
    // Called only for its bounds check, so a bad row fails just as a bad column does.
    FRowLines.at(row);
    if (columnLine.DataField < 0)
        return std::nullopt;
    const int fields = int(FDataFields.size());
    // Data fields spread each group column. With 2 data fields, column 5 is group column 2, and
    // the key is row * FGroupColumns + 2.
    const std::uint64_t key = std::uint64_t(row) * FGroupColumns + column / fields;
    const std::int32_t at = FCellIndex.Find(key);
    if (at < 0)
        return std::nullopt;
    const double v = FValues[std::size_t(at) * fields + columnLine.DataField];
    // NaN marks a data field with no figure in a cell that exists.
    return std::isnan(v) ? std::nullopt : std::optional<double>(v);
}

TPivotCell TPivotResult::Cell(int row, int column) const
{
    TPivotCell cell;
    cell.Value = Value(row, column);
    cell.IsTotal = FRowLines[row].IsTotal || FColumnLines[column].IsTotal;
    cell.DataField = FColumnLines[column].DataField;
    if (cell.DataField >= 0) {
        const TPivotDataFieldInfo& field = FDataFields[cell.DataField];
        cell.SummaryType = field.SummaryType;
        if (cell.Value)
            cell.Text = FormatPivotValue(*cell.Value, field.DisplayFormat);
    }
    return cell;
}
