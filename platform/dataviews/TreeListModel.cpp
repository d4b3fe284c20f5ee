/*
 * Builds a tree over a data set's records from a key field and a parent field. Load resolves each
 * record's parent, removes cycles, groups children in record order and records the depth. Each
 * model index carries its node number, which is also the record's position, as its internal id.
 * parent and index rebuild positions from the stored parent and sibling order, and data reads
 * values straight from the data set's raw records.
 */
#include "platform/dataviews/TreeListModel.h"

#include "platform/data/DataSet.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Only string and memo fields count as text; with both key and parent of these kinds, keys match
// by exact text.
bool IsTextField(const TField& field)
{
    return dynamic_cast<const TStringField*>(&field) || dynamic_cast<const TMemoField*>(&field);
}
} // namespace

QString TreeKeyText(const QVariant& value, bool asText)
{
    // In text mode, "01" and "1" stay different keys.
    if (asText)
        return QStringLiteral("t") + value.toString();
    // Keys match by value as SQL matches an integer key with a text parent
    // column: 1, 1.0 and '1' are one key; a 64-bit integer stays exact.
    auto integer = [](qint64 v) { return QStringLiteral("i") + QString::number(v); };
    auto real = [&](double v) {
        // Whole doubles within the 64-bit range become integer keys, so 1.0 and 1 both give "i1".
        // Other doubles, such as 1.5, keep 17 significant digits.
        if (v == std::trunc(v) && std::abs(v) < 9.2e18)
            return integer(qint64(v));
        return QStringLiteral("n") + QString::number(v, 'g', 17);
    };
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return integer(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Unsigned values beyond the signed 64-bit range get their own prefix, so they never
        // collide with a signed key.
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max())
                   ? integer(qint64(value.toULongLong()))
                   : QStringLiteral("u") + value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return real(value.toDouble());
    default: {
        const QString text = value.toString();
        bool ok = false;
        // Text that parses as a number joins the numeric keys, so '1' matches 1. Text that parses
        // as neither stays text.
        if (const qint64 v = text.toLongLong(&ok); ok)
            return integer(v);
        if (const double v = text.toDouble(&ok); ok && std::isfinite(v))
            return real(v);
        return QStringLiteral("t") + text;
    }
    }
}

void TTreeListModel::Load(const TDataSet* dataSet, const QString& keyField, const QString& parentField,
                          const QStringList& columnFields, const QStringList& captions)
{
    beginResetModel();
    FNodes.clear();
    FRoots.clear();
    FColumns.clear();
    FCaptions = captions;
    // A closed data set is treated as absent, so it yields no rows. The column fields are still
    // looked up and hold their captions.
    FDataSet = dataSet && dataSet->Active() ? dataSet : nullptr;
    for (const QString& name : columnFields)
        FColumns.append(dataSet ? dataSet->FindField(name) : nullptr);
    const int count = FDataSet ? FDataSet->RecordCount() : 0;
    FNodes.resize(count);
    // Without both a key field and a parent field, every record stays top-level.
    const TField* key = FDataSet && !keyField.isEmpty() ? FDataSet->FindField(keyField) : nullptr;
    const TField* par = FDataSet && !parentField.isEmpty() ? FDataSet->FindField(parentField) : nullptr;
    std::vector<int> parentOf(count, -1);
    if (key && par) {
        const bool asText = IsTextField(*key) && IsTextField(*par);
        QHash<QString, int> byKey;
        // Inserting from the last record to the first lets earlier records overwrite later ones
        // with the same key. Null keys are never indexed.
        for (int r = count - 1; r >= 0; --r) { // the first record of a key wins
            const QVariant value = key->ValueOf(FDataSet->RecordRaw(r, key));
            if (!value.isNull())
                byKey.insert(TreeKeyText(value, asText), r);
        }
        for (int r = 0; r < count; ++r) {
            const QVariant value = par->ValueOf(FDataSet->RecordRaw(r, par));
            const int p = value.isNull() ? -1 : byKey.value(TreeKeyText(value, asText), -1);
            // A record naming itself as parent, or a parent that is null or not found, becomes
            // top-level.
            parentOf[r] = p == r ? -1 : p;
        }
        // Walk up from every record once; a walk that meets its own path has
        // found a cycle, whose records become top-level.
        enum : char
        {
            Unseen,
            OnPath,
            Done
        };
        std::vector<char> state(count, Unseen);
        std::vector<int> path;
        for (int r = 0; r < count; ++r) {
            path.clear();
            int cur = r;
            // Follows parents until reaching a node already finished, a node on the current path,
            // or the top.
            while (cur >= 0 && state[cur] == Unseen) {
                state[cur] = OnPath;
                path.push_back(cur);
                cur = parentOf[cur];
            }
            // Meeting the path again means a cycle. Only the nodes from that point on are cut
            // loose. For example, D→A→B→A makes A and B top-level, while D stays under A.
            if (cur >= 0 && state[cur] == OnPath) {
                auto it = std::find(path.begin(), path.end(), cur);
                for (; it != path.end(); ++it)
                    parentOf[*it] = -1;
            }
            for (int n : path)
                state[n] = Done;
        }
    }
    for (int r = 0; r < count; ++r) {
        TNode& node = FNodes[r];
        node.Record = r;
        node.Parent = parentOf[r];
        // Children and roots keep record order, and Position is the node's row under its parent,
        // which parent() needs.
        std::vector<int>& siblings = node.Parent < 0 ? FRoots : FNodes[node.Parent].Children;
        node.Position = int(siblings.size());
        siblings.push_back(r);
    }
    // Levels in one pass down from the roots (no recursion: a chain may be
    // as deep as the data set is long).
    FDepth = 0;
    std::vector<std::pair<int, int>> stack; // node, level
    for (int root : FRoots)
        stack.push_back({root, 0});
    while (!stack.empty()) {
        const auto [node, level] = stack.back();
        stack.pop_back();
        // FDepth counts edges, so a flat list has depth 0.
        FDepth = std::max(FDepth, level);
        for (int child : FNodes[node].Children)
            stack.push_back({child, level + 1});
    }
    endResetModel();
}

// Returns nodes in depth-first preorder: each node before its children, with siblings in record
// order.
QList<int> TTreeListModel::NodesInTreeOrder() const
{
    QList<int> order;
    order.reserve(int(FNodes.size()));
    // An explicit stack with each node's next child index avoids recursion on deep chains.
    std::vector<std::pair<int, size_t>> stack; // node, next child
    for (int root : FRoots) {
        order.append(root);
        stack.push_back({root, 0});
        while (!stack.empty()) {
            // next is advanced before push_back, since push_back can invalidate this reference.
            auto& [node, next] = stack.back();
            const auto& children = FNodes[node].Children;
            if (next == children.size()) {
                stack.pop_back();
                continue;
            }
            const int child = children[next++];
            order.append(child);
            stack.push_back({child, 0});
        }
    }
    return order;
}

// Walks up the parents on every call, so the cost grows with the node's depth.
int TTreeListModel::LevelOf(int node) const
{
    int level = 0;
    for (int p = FNodes.at(node).Parent; p >= 0; p = FNodes[p].Parent)
        ++level;
    return level;
}

QString TTreeListModel::Text(int node, int column) const
{
    const TField* field = FColumns.value(column);
    // Unknown columns or a closed data set give an empty string.
    return field && FDataSet ? field->TextOf(FDataSet->RecordRaw(FNodes.at(node).Record, field), true) : QString();
}

QVariant TTreeListModel::Value(int node, int column) const
{
    const TField* field = FColumns.value(column);
    return field && FDataSet ? field->ValueOf(FDataSet->RecordRaw(FNodes.at(node).Record, field)) : QVariant();
}

QModelIndex TTreeListModel::index(int row, int column, const QModelIndex& parent) const
{
    // The root's children are the top-level nodes, and the index's internal id is the node number.
    const int p = parent.isValid() ? int(parent.internalId()) : -1;
    const auto& children = ChildrenOf(p);
    if (row < 0 || row >= int(children.size()) || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, quintptr(children[row]));
}

QModelIndex TTreeListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int p = FNodes.at(child.internalId()).Parent;
    // The parent's row comes from its Position among its own siblings, and the parent index always
    // uses column 0.
    return p < 0 ? QModelIndex() : createIndex(FNodes[p].Position, 0, quintptr(p));
}

int TTreeListModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, which matches the parent indexes built in parent().
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(ChildrenOf(parent.isValid() ? int(parent.internalId()) : -1).size());
}

int TTreeListModel::columnCount(const QModelIndex&) const
{
    return int(FColumns.size());
}

QVariant TTreeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int node = int(index.internalId());
    switch (role) {
    case Qt::DisplayRole:
        return Text(node, index.column());
    case Qt::EditRole:
        return Value(node, index.column());
    case RecordRole:
        return FNodes.at(node).Record;
    case LevelRole:
        // The level is computed on each request, not stored.
        return LevelOf(node);
    case Qt::TextAlignmentRole: {
        const TField* field = FColumns.value(index.column());
        if (field && field->Alignment() == taRightJustify)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

QVariant TTreeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return FCaptions.value(section);
    return {};
}
