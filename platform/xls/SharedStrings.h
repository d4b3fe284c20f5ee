#pragma once

#include "platform/xls/BiffBuffer.h"

#include <QList>
#include <QString>
#include <vector>

// The workbook's shared string table: each distinct text once, cells refer to
// it by index.
class TXlsSharedStrings
{
public:
    quint32 Add(const QString& text);
    qsizetype Count() const { return FStrings.size(); }

    // Appends the SST record, with CONTINUE records as it grows, and the EXTSST
    // index after it. streamOffset is where out's first byte sits in the stream.
    void Write(TBiffBuffer& out, quint32 references, qint64 streamOffset) const;

private:
    // Open addressing over (hash, index) pairs: a probe compares the stored
    // hash before it touches a string, and growing moves no string. A table
    // keyed by the strings themselves compared text on every probe, which
    // made this the export's hottest spot with many texts of equal length.
    struct TSlot
    {
        quint32 Hash;
        quint32 IndexPlusOne; // 0: empty
    };
    void Grow();

    QList<QString> FStrings; // in index order
    std::vector<TSlot> FSlots;
};
