#include "platform/xls/SharedStrings.h"

#include <QHash>
#include <algorithm>

namespace {
quint32 TextHash(const QString& text)
{
    const size_t hash = qHash(text, QHashSeed::globalSeed());
    return quint32(hash ^ (quint64(hash) >> 32));
}
} // namespace

void TXlsSharedStrings::Grow()
{
    std::vector<TSlot> table(FSlots.empty() ? 1024 : FSlots.size() * 2, TSlot{0, 0});
    const size_t mask = table.size() - 1;
    for (const TSlot& slot : FSlots) {
        if (slot.IndexPlusOne == 0)
            continue;
        size_t at = slot.Hash & mask;
        while (table[at].IndexPlusOne != 0)
            at = (at + 1) & mask;
        table[at] = slot;
    }
    FSlots = std::move(table);
}

quint32 TXlsSharedStrings::Add(const QString& text)
{
    // Kept at most three quarters full: a probe still ends soon at an empty
    // slot (eight slots share a cache line), and the smaller table misses the
    // cache less often than a sparser one would.
    if (size_t(FStrings.size()) * 4 >= FSlots.size() * 3)
        Grow();
    const quint32 hash = TextHash(text);
    const size_t mask = FSlots.size() - 1;
    size_t at = hash & mask;
    for (; FSlots[at].IndexPlusOne != 0; at = (at + 1) & mask) {
        const TSlot slot = FSlots[at];
        if (slot.Hash == hash && FStrings.at(slot.IndexPlusOne - 1) == text)
            return slot.IndexPlusOne - 1;
    }
    const auto index = quint32(FStrings.size());
    FStrings.append(text);
    FSlots[at] = TSlot{hash, index + 1};
    return index;
}

void TXlsSharedStrings::Write(TBiffBuffer& out, quint32 references, qint64 streamOffset) const
{
    struct TBucketStart
    {
        quint32 StreamPos;
        quint16 RecordOffset;
    };
    // EXTSST: one entry per bucket of strings, at most 128 buckets.
    const qsizetype perBucket = std::max<qsizetype>(8, (FStrings.size() + 127) / 128);
    QList<TBucketStart> buckets;

    qsizetype record = out.BeginRecord(Biff::Sst);
    out.U32(references);
    out.U32(quint32(FStrings.size()));
    auto room = [&] { return Biff::MaxRecordData - (out.Size() - record); };
    auto nextRecord = [&] {
        out.EndRecord(record);
        record = out.BeginRecord(Biff::Continue);
    };

    for (qsizetype i = 0; i < FStrings.size(); ++i) {
        const QString& text = FStrings.at(i);
        const bool latin1 = TBiffBuffer::FitsLatin1(text);
        const int unit = latin1 ? 1 : 2;
        // The 3-byte header never splits, and the first piece holds at least
        // one character (both halves of a surrogate pair).
        const qsizetype firstChars = text.isEmpty() ? 0 : (text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1);
        if (room() < 3 + firstChars * unit)
            nextRecord();
        if (i % perBucket == 0)
            buckets.append({quint32(streamOffset + out.Size()), quint16(out.Size() - record + 4)});
        out.U16(quint16(text.size()));
        out.U8(latin1 ? 0 : 1);
        qsizetype done = 0;
        for (;;) {
            qsizetype take = std::min<qsizetype>(text.size() - done, room() / unit);
            if (done + take < text.size() && take > 1 && text.at(done + take - 1).isHighSurrogate())
                --take;
            out.Characters(QStringView(text).mid(done, take), latin1);
            done += take;
            if (done == text.size())
                break;
            // The rest goes on in a CONTINUE record that opens with a fresh option byte.
            nextRecord();
            out.U8(latin1 ? 0 : 1);
        }
    }
    out.EndRecord(record);

    const qsizetype ext = out.BeginRecord(Biff::ExtSst);
    out.U16(quint16(perBucket));
    for (const TBucketStart& bucket : buckets) {
        out.U32(bucket.StreamPos);
        out.U16(bucket.RecordOffset);
        out.U16(0);
    }
    out.EndRecord(ext);
}
