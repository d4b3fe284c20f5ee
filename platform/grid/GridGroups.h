#pragma once

// The group rows of a grouped table view and the lines a view shows: group
// rows, the rows of the expanded groups and, when the view has one, the
// new-item row on top. A flat view needs no lines: its lines are its rows.

#include <QSet>
#include <QString>
#include <QVariant>
#include <vector>

class TcxGridColumn;

struct TcxGridGroupRow
{
    int Level = 0;                   // 0: grouped by the first grouping column
    TcxGridColumn* Column = nullptr; // valid until the view's rows are rebuilt
    QVariant Value;
    QString Text;     // the value as the column shows it
    int FirstRow = 0; // its rows: FirstRow ... FirstRow + RecordCount - 1
    int RecordCount = 0;
    int End = 0; // the first group after this one that is not inside it
    QString Key; // the values from the top group down; kept across rebuilds
};

// One line of what the view shows: a row, a group row or the new-item row.
struct TcxGridLine
{
    int Row = -1;
    int Group = -1;
    bool NewItem = false;
};

class TcxGridGroups
{
public:
    // Groups of rows already in group order; values[level][i] is the
    // grouping value of the i-th row at that level, texts likewise.
    void Build(const std::vector<TcxGridColumn*>& columns, const std::vector<std::vector<QVariant>>& values,
               const std::vector<std::vector<QString>>& texts);
    void Clear()
    {
        FGroups.clear();
        FLevels = 0;
    }
    int Count() const { return int(FGroups.size()); }
    const TcxGridGroupRow& operator[](int group) const { return FGroups.at(size_t(group)); }
    int Levels() const { return FLevels; }

    bool Expanded(int group) const { return FExpanded.contains(FGroups.at(size_t(group)).Key); }
    void SetExpanded(int group, bool value);
    void FullExpand();
    void FullCollapse() { FExpanded.clear(); }

    // The lines shown: every group row and the rows of expanded groups (all
    // of them with expandAll). rowFilter, when given, keeps only those rows
    // and the groups holding one of them.
    std::vector<TcxGridLine> Lines(int rowCount, bool expandAll, const std::vector<bool>* rowFilter = nullptr) const;

    // The caption, value and record count a group row shows.
    static QString RowText(const QString& caption, const QString& value, int count);
    // The order of sorts and groups, flat or grouped: Values::Compare (NULL
    // first, numbers by value across integer and real, then text).
    static int Compare(const QVariant& a, const QVariant& b);

private:
    std::vector<TcxGridGroupRow> FGroups;
    QSet<QString> FExpanded;
    int FLevels = 0;
};
