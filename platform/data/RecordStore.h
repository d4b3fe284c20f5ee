#pragma once

// The records of a data set in memory. Each record is one byte array holding
// all its values (data, calculated and lookup fields alike), which keeps a
// large result close to the size of its data; edits replace the array.

#include "platform/data/DataTypes.h"

#include "platform/data/Values.h"

#include <QHash>
#include <QVariant>
#include <functional>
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
    // What a bookmark names: never used twice in the process, so a bookmark
    // cannot name a record read later unless a re-read carried the id over
    // to the same row (see CarryOver).
    quint64 Id = 0;
};

// A record changed since it was read: how, and its values as read.
struct TPendingChange
{
    TUpdateStatus Status = usModified;
    QByteArray Original;
};

// The records and their pending changes. The changes are kept by the
// transitions below and only read elsewhere:
//   as read  --MarkModified-->  modified (Original: the values as read)
//   as read  --MarkDeleted--->  in Deleted, with its values
//   modified --MarkModified-->  modified (Original kept)
//   modified --MarkDeleted--->  in Deleted, with its values as read
//   inserted --MarkModified-->  inserted
//   inserted --MarkDeleted--->  gone (the server never had it)
//   any      --Revert-------->  as read (inserted ones gone, deleted ones back)
//   any      --Accept-------->  as read with the values they hold now
struct TRecordStore
{
    std::vector<TRecord> Records;
    QHash<quint64, TPendingChange> Changes; // modified and inserted records, by Id
    std::vector<TRecord> Deleted;           // deleted records with their values as read

    static quint64 NewId();
    // The index of the record with this Id, -1 when there is none; hint is
    // where to look first.
    int IndexOfId(quint64 id, int hint = -1) const;
    int ChangeCount() const { return int(Changes.size() + Deleted.size()); }
    TUpdateStatus StatusOf(int index) const;
    void Clear();

    // The record at index (placed in Records by the caller) is a new one.
    void MarkInserted(int index);
    // The record at index now holds data.
    void MarkModified(int index, QByteArray data);
    // Takes the record at index out of Records.
    void MarkDeleted(int index);
    // Takes out a record that never was posted: no pending change is left.
    void Discard(int index);
    void Revert();
    void Accept();

    // After a re-read: this store holds the fresh records, old the records
    // before it. Fresh records get the ids of the old records with the same
    // key (keyOf; an empty key matches nothing), so bookmarks keep naming the
    // same rows and every other old bookmark is invalid; the old pending
    // changes are laid over the fresh records: a modified record takes
    // merge(fresh, asRead, mine) and the fresh values as its original; one
    // whose row vanished is kept as it was, so applying names it again;
    // inserted records are kept; a deleted record whose row is still there
    // is deleted again with the fresh values.
    using TKeyOf = std::function<Values::TRecordKey(const QByteArray& record)>;
    using TMerge = std::function<QByteArray(const QByteArray& fresh, const QByteArray& asRead, const QByteArray& mine)>;
    void CarryOver(const TRecordStore& old, const TKeyOf& keyOf, const TMerge& merge);
};
