#pragma once

// The records of a data set in memory. Each record is one byte array holding
// all its values (data, calculated and lookup fields alike), which keeps a
// large result close to the size of its data; edits replace the array.

#include "platform/data/DataTypes.h"

#include <QHash>
#include <QVariant>
#include <vector>

// Raw values (see Fields.h) into one byte array and back.
namespace RecordCodec {
QByteArray Encode(const QVariant* values, int count);
QVariant Decode(const QByteArray& record, int index);
void DecodeAll(const QByteArray& record, std::vector<QVariant>& values);
} // namespace RecordCodec

struct TRecord
{
    QByteArray Data;
    quint32 Id = 0; // unique for the life of the store; what a bookmark names
};

// A record changed since it was read: how, and its values as read.
struct TPendingChange
{
    TUpdateStatus Status = usModified;
    QByteArray Original;
};

struct TRecordStore
{
    std::vector<TRecord> Records;
    QHash<quint32, TPendingChange> Changes; // modified and inserted records, by Id
    std::vector<TRecord> Deleted;           // deleted records with their values as read
    quint32 NextId = 1;

    quint32 NewId() { return NextId++; }
    // The index of the record with this Id, -1 when there is none; hint is
    // where to look first.
    int IndexOfId(quint32 id, int hint = -1) const;
    int ChangeCount() const { return int(Changes.size() + Deleted.size()); }
    void Clear();
};
