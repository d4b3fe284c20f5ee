#pragma once

#include <QIODevice>
#include <QString>
#include <functional>

// A compound file (version 3, 512-byte sectors) that holds one stream under
// the root storage. The stream goes in regular sectors, so it must be at least
// the 4096-byte cut-off below which readers look for it in the mini stream;
// callers pad a smaller stream. Files of any size the format allows are
// written: past 109 FAT sectors the FAT is listed in DIFAT sectors.
//
// The header, which needs the stream's size, is written first, then
// writeStream() must write exactly streamSize bytes to the device, then the
// directory and the allocation tables follow. Raises EXlsError on a stream
// too small or a size mismatch; write errors are left to the device's owner.
void WriteCompoundFile(QIODevice& out, const QString& streamName, qint64 streamSize,
                       const std::function<void(QIODevice&)>& writeStream);

// Writes all of data or raises EXlsError with the device's reason.
void WriteOrThrow(QIODevice& out, const QByteArray& data);

// Sectors of each kind for a stream of this size, for checks.
struct TCompoundFileLayout
{
    quint32 StreamSectors = 0;
    quint32 FatSectors = 0;
    quint32 DifatSectors = 0;
};
TCompoundFileLayout CompoundFileLayout(qint64 streamSize);
