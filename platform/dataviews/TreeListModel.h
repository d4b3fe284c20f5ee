#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <vector>

class TDataSet;
class TField;

// The records of a data set as a tree: a record's parent is the record whose
// key field equals its parent field. A record whose parent is missing, is
// itself, or lies with it on a cycle stands at the top level, so every record
// shows exactly once. Without key and parent fields the records form a flat
// list. Keys compare by value (1 and 1.0 are one key); the first record of a
// key takes that key's children.
class TTreeListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // The record (0-based row of the data set) a node shows.
    static constexpr int RecordRole = Qt::UserRole + 1;
    // Depth of a node: 0 at the top level.
    static constexpr int LevelRole = Qt::UserRole + 2;

    using QAbstractItemModel::QAbstractItemModel;

    // Reads the records again; null or closed: no rows. Columns show the
    // fields named, a missing field as an empty column.
    void Load(const TDataSet* dataSet, const QString& keyField, const QString& parentField,
              const QStringList& columnFields, const QStringList& captions);

    int NodeCount() const { return int(FNodes.size()); }
    // The nodes in the order a fully expanded tree shows them.
    QList<int> NodesInTreeOrder() const;
    int RecordOf(int node) const { return FNodes.at(node).Record; }
    int ParentOf(int node) const { return FNodes.at(node).Parent; }
    int LevelOf(int node) const;
    // Levels below the top of the deepest node: 0 for a flat list.
    int Depth() const { return FDepth; }
    QString Text(int node, int column) const;
    QVariant Value(int node, int column) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TNode
    {
        int Record = -1;
        int Parent = -1;
        int Position = 0; // among its parent's children (or the roots)
        std::vector<int> Children;
    };
    const std::vector<int>& ChildrenOf(int node) const { return node < 0 ? FRoots : FNodes[node].Children; }

    const TDataSet* FDataSet = nullptr;
    std::vector<TNode> FNodes;
    std::vector<int> FRoots;
    QList<const TField*> FColumns;
    QStringList FCaptions;
    int FDepth = 0;
};

// The text that makes values of one key equal: numbers by value, and a text
// that reads as a number equal to that number (as SQL matches them). Between
// two text columns SQL compares texts: asText keeps '01' and '1' apart.
QString TreeKeyText(const QVariant& value, bool asText = false);
