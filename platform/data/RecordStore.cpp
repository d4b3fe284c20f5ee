/*
 * Packs a record's values into one byte array, reads single values back by index, and keeps the
 * bookkeeping of a store's pending changes. An encoded record is a width byte (2 or 4), then one
 * offset per value of that width counted from the start of the array, then each value as a
 * one-byte tag followed by its payload. Decode can therefore reach any value without reading the
 * others. The store's Mark*, Discard, Revert and Accept methods keep Records, Changes and Deleted
 * consistent with each other. CarryOver lays one store's pending changes and ids over a freshly
 * read store.
 */
#include "platform/data/RecordStore.h"

#include <QDate>
#include <QDateTime>
#include <QStringEncoder>
#include <QTime>
#include <atomic>
#include <cstring>

namespace {

// The first byte of every encoded value; tagNull and any tag Decode does not know both decode as
// an invalid QVariant.
enum TTag : quint8
{
    tagNull,
    tagInt,
    tagDouble,
    tagText,
    tagBytes,
    tagBool,
    tagDate,
    tagTime,
    tagDateTime
};

// Writes the value's bytes at out in host byte order, with no alignment needed, and moves out past
// them.
template <typename T> void Put(char*& out, T value)
{
    std::memcpy(out, &value, sizeof value);
    out += sizeof value;
}

// Counterpart of Put: reads sizeof(T) bytes at in, unaligned, and moves in past them.
template <typename T> T Get(const char*& in)
{
    T value;
    std::memcpy(&value, in, sizeof value);
    in += sizeof value;
    return value;
}

// The most bytes a value can take; text is measured in its UTF-8 worst case.
qsizetype MaxSize(const QVariant& v)
{
    // Every size below counts the one tag byte; a null value is the tag alone.
    if (v.isNull())
        return 1;
    switch (v.metaType().id()) {
    case QMetaType::QString:
        // A UTF-16 code unit never takes more than 3 UTF-8 bytes (a surrogate pair is 2 units and
        // 4 bytes), so "ab" is bounded by 1 + 4 + 6 = 11 bytes against the 7 it takes.
        return 1 + 4 + 3 * qsizetype(v.toString().size());
    case QMetaType::QByteArray:
        return 1 + 4 + v.toByteArray().size();
    case QMetaType::Bool:
        return 2;
    case QMetaType::QTime:
        return 1 + 4;
    case QMetaType::QDateTime:
        return 1 + 8 + 4;
    // Integers, doubles, floats and dates take 8 bytes after the tag, as does any other type,
    // which Encode stores as an integer.
    default:
        return 1 + 8;
    }
}

} // namespace

QByteArray RecordCodec::Encode(const QVariant* values, int count)
{
    qsizetype bound = 0;
    for (int i = 0; i < count; ++i)
        bound += MaxSize(values[i]);
    // The test counts 4 bytes per offset even when choosing 2, so with 2-byte offsets every offset
    // stays below 65536. For an int, a null and "ab": bound is 9 + 1 + 11 = 21, and 1 + 12 + 21 =
    // 34 gives width 2 and a header of 7 bytes.
    const int width = 1 + 4 * count + bound < 65536 ? 2 : 4;
    const qsizetype header = 1 + qsizetype(width) * count;
    // One scratch buffer per thread: the exact size is known only after the
    // text is converted, and the record itself is then one allocation.
    thread_local QByteArray scratch;
    // The buffer only grows, so after one large record each thread keeps that much memory.
    if (scratch.size() < header + bound)
        scratch.resize(header + bound);
    char* const base = scratch.data();
    base[0] = char(width);
    char* out = base + header;
    QStringEncoder utf8(QStringEncoder::Utf8);
    for (int i = 0; i < count; ++i) {
        // Offsets count from the start of the record, header included. In the example above they
        // are 7, 16 and 17, and the record ends at 24 bytes.
        const quint32 offset = quint32(out - base);
        if (width == 2)
            std::memcpy(base + 1 + 2 * i, &offset, 2);
        else
            std::memcpy(base + 1 + 4 * i, &offset, 4);
        const QVariant& v = values[i];
        if (v.isNull()) {
            Put<quint8>(out, tagNull);
            continue;
        }
        switch (v.metaType().id()) {
        case QMetaType::QString: {
            Put<quint8>(out, tagText);
            // The 4 length bytes are reserved now and filled after the conversion, since only the
            // encoder knows the UTF-8 size.
            char* lengthAt = out;
            out += 4;
            const QString s = v.toString();
            char* end = utf8.appendToBuffer(out, s);
            const quint32 length = quint32(end - out);
            std::memcpy(lengthAt, &length, 4);
            out = end;
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            Put<quint8>(out, tagBytes);
            Put<quint32>(out, quint32(b.size()));
            std::memcpy(out, b.constData(), size_t(b.size()));
            out += b.size();
            break;
        }
        case QMetaType::Bool:
            Put<quint8>(out, tagBool);
            Put<quint8>(out, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Double:
        // A float is stored, and read back, as a double.
        case QMetaType::Float:
            Put<quint8>(out, tagDouble);
            Put<double>(out, v.toDouble());
            break;
        case QMetaType::QDate:
            Put<quint8>(out, tagDate);
            Put<qint64>(out, v.toDate().toJulianDay());
            break;
        case QMetaType::QTime:
            Put<quint8>(out, tagTime);
            Put<qint32>(out, v.toTime().msecsSinceStartOfDay());
            break;
        // Only the date and the time of day are stored; no time zone or offset is kept.
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            Put<quint8>(out, tagDateTime);
            Put<qint64>(out, dt.date().toJulianDay());
            Put<qint32>(out, dt.time().msecsSinceStartOfDay());
            break;
        }
        // Integers and every type not named above go through toLongLong, which gives 0 for a value
        // it cannot convert.
        default:
            Put<quint8>(out, tagInt);
            Put<qint64>(out, v.toLongLong());
            break;
        }
    }
    // Copies only the used bytes out of the scratch buffer, so the returned record has exactly its
    // size.
    return QByteArray(base, out - base);
}

QVariant RecordCodec::Decode(const QByteArray& record, int index)
{
    const char* base = record.constData();
    // index must be below the count the record was encoded with; nothing here checks it.
    const int width = base[0];
    quint32 offset = 0;
    std::memcpy(&offset, base + 1 + width * index, size_t(width));
    const char* in = base + offset;
    switch (Get<quint8>(in)) {
    case tagInt:
        return QVariant(Get<qint64>(in));
    case tagDouble:
        return QVariant(Get<double>(in));
    case tagText: {
        const quint32 length = Get<quint32>(in);
        return QVariant(QString::fromUtf8(in, length));
    }
    case tagBytes: {
        const quint32 length = Get<quint32>(in);
        return QVariant(QByteArray(in, length));
    }
    case tagBool:
        return QVariant(Get<quint8>(in) != 0);
    case tagDate:
        return QVariant(QDate::fromJulianDay(Get<qint64>(in)));
    case tagTime:
        return QVariant(QTime::fromMSecsSinceStartOfDay(Get<qint32>(in)));
    case tagDateTime: {
        // The date is read in its own statement first: both reads advance in, and function
        // arguments have no fixed order of evaluation.
        const QDate date = QDate::fromJulianDay(Get<qint64>(in));
        return QVariant(QDateTime(date, QTime::fromMSecsSinceStartOfDay(Get<qint32>(in))));
    }
    default:
        return {};
    }
}

void RecordCodec::DecodeAll(const QByteArray& record, std::vector<QVariant>& values)
{
    // Decodes as many values as the vector already holds, starting at index 0.
    for (int i = 0; i < int(values.size()); ++i)
        values[size_t(i)] = Decode(record, i);
}

quint64 TRecordStore::NewId()
{
    // Starting at 1 means the default Id 0 of a TRecord never names an issued record; relaxed
    // ordering is enough because only the uniqueness of the returned numbers matters.
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

int TRecordStore::IndexOfId(quint64 id, int hint) const
{
    // A correct hint avoids the linear scan below; a wrong or out-of-range hint only costs that
    // scan.
    if (hint >= 0 && hint < int(Records.size()) && Records[size_t(hint)].Id == id)
        return hint;
    for (size_t i = 0; i < Records.size(); ++i)
        if (Records[i].Id == id)
            return int(i);
    return -1;
}

TUpdateStatus TRecordStore::StatusOf(int index) const
{
    // A record with no entry in Changes is unmodified; deleted records are no longer in Records,
    // so they never reach here.
    const auto change = Changes.find(Records[size_t(index)].Id);
    return change == Changes.end() ? usUnmodified : change->Status;
}

void TRecordStore::Clear()
{
    Records.clear();
    Records.shrink_to_fit();
    Changes.clear();
    Deleted.clear();
}

void TRecordStore::MarkInserted(int index)
{
    Changes.insert(Records[size_t(index)].Id, {usInserted, {}});
}

void TRecordStore::MarkModified(int index, QByteArray data)
{
    TRecord& record = Records[size_t(index)];
    // Writing identical bytes records nothing, so an untouched record stays unmodified.
    if (data == record.Data)
        return;
    // Only the first modification saves the original; an inserted record keeps its usInserted
    // entry and has no original.
    if (!Changes.contains(record.Id))
        Changes.insert(record.Id, {usModified, record.Data});
    record.Data = std::move(data);
}

void TRecordStore::MarkDeleted(int index)
{
    TRecord& record = Records[size_t(index)];
    const auto change = Changes.find(record.Id);
    // An unmodified record moves into Deleted with its data, which are still as read. A modified
    // one goes there with its original, and an inserted one is not kept at all.
    if (change == Changes.end())
        Deleted.push_back(std::move(record));
    else if (change->Status == usModified)
        Deleted.push_back({change->Original, record.Id});
    if (change != Changes.end())
        Changes.erase(change);
    Records.erase(Records.begin() + index);
}

void TRecordStore::Discard(int index)
{
    // Unlike MarkDeleted, nothing goes into Deleted, so ApplyUpdates never sees the record.
    Changes.remove(Records[size_t(index)].Id);
    Records.erase(Records.begin() + index);
}

void TRecordStore::Revert()
{
    std::vector<TRecord> kept;
    kept.reserve(Records.size() + Deleted.size());
    // Inserted records are left out, and modified ones get their original bytes back under the
    // same Id.
    for (TRecord& record : Records) {
        const auto change = Changes.find(record.Id);
        if (change == Changes.end())
            kept.push_back(std::move(record));
        else if (change->Status == usModified)
            kept.push_back({change->Original, record.Id});
    }
    // Deleted records come back after all the others, not at their old positions.
    for (TRecord& record : Deleted)
        kept.push_back(std::move(record));
    Records = std::move(kept);
    Changes.clear();
    Deleted.clear();
}

void TRecordStore::Accept()
{
    // Records keep their current bytes, which from now on count as the values as read.
    Changes.clear();
    Deleted.clear();
}

void TRecordStore::CarryOver(const TRecordStore& old, const TKeyOf& keyOf, const TMerge& merge)
{
    // Maps each non-empty key of a fresh record to its index. With duplicate keys the last index
    // wins, and the earlier rows keep their new ids.
    QHash<Values::TRecordKey, int> freshIndex;
    for (size_t i = 0; i < Records.size(); ++i) {
        const Values::TRecordKey key = keyOf(Records[i].Data);
        if (!key.IsEmpty())
            freshIndex.insert(key, int(i)); // with duplicate keys, the last; claimed once below
    }
    std::vector<bool> claimed(Records.size(), false);
    // Returns the fresh index for the record's key and claims it. It returns -1 when the key is
    // empty, unknown or already claimed, so each fresh row takes at most one old id.
    auto claim = [&](const QByteArray& record) {
        const Values::TRecordKey key = keyOf(record);
        const auto at = key.IsEmpty() ? freshIndex.constEnd() : freshIndex.constFind(key);
        if (at == freshIndex.constEnd() || claimed[size_t(*at)])
            return -1;
        claimed[size_t(*at)] = true;
        return *at;
    };
    std::vector<bool> dropped(Records.size(), false);
    // Old deletions claim first; a claimed row is dropped from Records and goes into Deleted under
    // the old id with the fresh values.
    for (const TRecord& gone : old.Deleted) {
        const int at = claim(gone.Data);
        if (at < 0)
            continue; // gone at the server as well
        dropped[size_t(at)] = true;
        Deleted.push_back({Records[size_t(at)].Data, gone.Id});
    }
    std::vector<TRecord> carried;
    for (const TRecord& record : old.Records) {
        const auto change = old.Changes.find(record.Id);
        // An inserted record has no row at the server yet, so it is copied as it is, still pending
        // insert.
        if (change != old.Changes.end() && change->Status == usInserted) {
            carried.push_back(record);
            Changes.insert(record.Id, {usInserted, {}});
            continue;
        }
        const bool modified = change != old.Changes.end();
        // A modified record is matched by its key as read, since the edit may have changed the key
        // itself.
        const int at = claim(modified ? change->Original : record.Data);
        // With no matching fresh row, an unmodified record is simply gone, while a modified one is
        // kept with its old change.
        if (at < 0) {
            if (modified) {
                carried.push_back(record);
                Changes.insert(record.Id, *change);
            }
            continue;
        }
        // Example: old A (id 5, key 1) is unmodified, B (id 6, key 2) is modified, C (id 7) is
        // inserted and D (id 4, key 3) is deleted; the fresh rows have keys 1 to 4 with new ids.
        // Key 1 takes id 5, key 2 takes id 6 with merged values, and key 3 is dropped into Deleted
        // as id 4. The result is key 1, key 2, key 4, then C.
        TRecord& target = Records[size_t(at)];
        target.Id = record.Id;
        if (modified) {
            Changes.insert(record.Id, {usModified, target.Data});
            target.Data = merge(target.Data, change->Original, record.Data);
        }
    }
    // With nothing to drop and nothing to append, Records already is the result.
    if (old.Deleted.empty() && carried.empty())
        return;
    std::vector<TRecord> kept;
    kept.reserve(Records.size() + carried.size());
    for (size_t i = 0; i < Records.size(); ++i)
        if (!dropped[i])
            kept.push_back(std::move(Records[i]));
    // Carried records go after the fresh ones, in their old order.
    for (TRecord& record : carried)
        kept.push_back(std::move(record));
    Records = std::move(kept);
}
