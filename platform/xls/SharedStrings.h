#pragma once

#include "platform/xls/BiffBuffer.h"

#include <QHash>
#include <QList>
#include <QString>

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
    QList<QString> FStrings; // in index order; shares each text with the key below
    QHash<QString, quint32> FIndex;
};
