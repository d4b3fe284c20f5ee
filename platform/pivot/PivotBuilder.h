#pragma once

#include "platform/pivot/PivotGrid.h"
#include "platform/pivot/PivotGrouping.h"
#include "platform/pivot/PivotSummary.h"

#include <set>

// One computation of a grid over data: filter, group, one pass of summaries
// over the rows, then the header trees and the totals merged from the cells.
class TPivotBuilder
{
public:
    TPivotBuilder(const TPivotGrid& grid, const TPivotData& data);
    TPivotResult Build();

private:
    // The row or the column side.
    struct TAxis
    {
        TcxPivotGridFieldArea Area = faRow;
        QList<int> Fields;
        std::vector<const TPivotColumn*> Columns;
        bool TotalsNear = false;
        bool Totals = true;
        bool GrandTotals = true;
        std::set<std::vector<std::int32_t>> Toggled; // paths whose state differs from their field's Expanded
        TPivotGroups Groups;

        struct TNode
        {
            int Level = 0;
            std::int32_t Code = 0;
            int Parent = -1;
            std::vector<int> Children;
            int Line = -1; // the line holding this group's figures, -1 when none
        };
        std::vector<TNode> Nodes;
        std::vector<int> Roots;
        std::vector<int> LeafOfGroup;
        std::vector<TPivotLine> Lines;
        QList<TPivotHeaderCell> Headers;
        // The lines each group's figures go to: GroupLines[GroupLineStart[g] ..  GroupLineStart[g + 1]).
        std::vector<std::int32_t> GroupLines, GroupLineStart;
    };

    void SetUpAxis(TAxis& axis, TcxPivotGridFieldArea area) const;
    std::vector<std::uint8_t> KeptRows() const;
    void BuildTree(TAxis& axis) const;
    void LayOut(TAxis& axis) const;
    void LayOutNode(TAxis& axis, int node, std::vector<std::int32_t>& path, QVariantList& values) const;
    static void MapGroupsToLines(TAxis& axis);
    void Summarise(TPivotResult& result) const;
    QVariant GroupValue(const TAxis& axis, int level, std::int32_t code) const;

    const TPivotGrid& FGrid;
    const TPivotData& FData;
    TAxis FRows, FColumns;
    QList<int> FDataFields;
};
