/*
 * Writes a version 3 compound file with 512-byte sectors that holds one stream under the root. The
 * file has the header, then the stream, one directory sector, the FAT and any DIFAT sectors, in
 * that order. CompoundFileLayout works out the FAT and DIFAT counts, and WriteCompoundFile fills
 * the header from them. The caller's callback must write exactly streamSize bytes, after which the
 * last sector is padded and the chains are written. Streams under 4096 bytes are refused, since no
 * mini stream is written.
 */
#include "platform/xls/CompoundFile.h"

#include "platform/xls/XlsError.h"

#include <QByteArray>
#include <QtEndian>

namespace {
constexpr qint64 SectorSize = 512;
constexpr qint64 MiniStreamCutoff = 4096;
constexpr quint32 EntriesPerFatSector = SectorSize / 4;
constexpr quint32 HeaderDifatEntries = 109;
constexpr quint32 EntriesPerDifatSector = EntriesPerFatSector - 1; // the last one links to the next
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;

void Put16(QByteArray& data, qsizetype at, quint16 value)
{
    qToLittleEndian(value, data.data() + at);
}
void Put32(QByteArray& data, qsizetype at, quint32 value)
{
    qToLittleEndian(value, data.data() + at);
}

quint32 DivUp(qint64 value, qint64 by)
{
    // Rounds up; for example, 1025 bytes over 512-byte sectors gives 3.
    return quint32((value + by - 1) / by);
}

// One 128-byte directory entry; siblings and child are none unless set.
QByteArray DirectoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, qint64 size)
{
    QByteArray entry(128, '\0');
    // The name goes in as UTF-16LE from offset 0. Its length field counts bytes including the
    // terminating zero, for example 22 for Root Entry. The limit of 31 characters keeps this
    // within 64 bytes.
    for (int i = 0; i < name.size(); ++i)
        Put16(entry, 2 * i, name.at(i).unicode());
    Put16(entry, 64, quint16(2 * (name.size() + 1)));
    entry[66] = char(type);
    entry[67] = 1; // black: a one-node tree
    // Offsets 68, 72 and 76 hold the left sibling, the right sibling and the child.
    Put32(entry, 68, NoStream);
    Put32(entry, 72, NoStream);
    Put32(entry, 76, child);
    Put32(entry, 116, start);
    Put32(entry, 120, quint32(size)); // version 3 keeps the high half zero
    return entry;
}

QByteArray EmptyDirectoryEntry()
{
    QByteArray entry(128, '\0');
    Put32(entry, 68, NoStream);
    Put32(entry, 72, NoStream);
    Put32(entry, 76, NoStream);
    return entry;
}
} // namespace

void WriteOrThrow(QIODevice& out, const QByteArray& data)
{
    if (out.write(data) != data.size())
        throw EXlsError(out.errorString());
}

TCompoundFileLayout CompoundFileLayout(qint64 streamSize)
{
    TCompoundFileLayout layout;
    layout.StreamSectors = DivUp(streamSize, SectorSize);
    // The FAT describes every sector, its own and the DIFAT's included: grow both until they fit.
    quint32 fat = 1, difat = 0;
    for (;;) {
        // Each pass counts the stream sectors, the directory sector and the FAT and DIFAT sectors
        // assumed so far. For example, a 1 MiB stream has 2048 sectors, so 2048+1+1 needs 17 FAT
        // sectors, and the next pass with 2048+1+17 still needs 17.
        const quint32 needFat = DivUp(qint64(layout.StreamSectors) + 1 + fat + difat, EntriesPerFatSector);
        const quint32 needDifat =
            needFat > HeaderDifatEntries ? DivUp(needFat - HeaderDifatEntries, EntriesPerDifatSector) : 0;
        if (needFat == fat && needDifat == difat)
            break;
        fat = needFat;
        difat = needDifat;
    }
    layout.FatSectors = fat;
    layout.DifatSectors = difat;
    return layout;
}

void WriteCompoundFile(QIODevice& out, const QString& streamName, qint64 streamSize,
                       const std::function<void(QIODevice&)>& writeStream)
{
    // Below the cutoff a reader would look for the stream in the mini stream, which this writer
    // does not produce.
    if (streamSize < MiniStreamCutoff)
        throw EXlsError(QStringLiteral("A stream of %1 bytes would belong in the mini stream").arg(streamSize));
    if (streamName.isEmpty() || streamName.size() > 31)
        throw EXlsError(QStringLiteral("Invalid stream name \"%1\"").arg(streamName));
    // The size field is written as 32 bits with the high half zero.
    if (streamSize > qint64(0x7FFFFFFF))
        throw EXlsError(QStringLiteral("A stream of %1 bytes is larger than the file format allows").arg(streamSize));

    // Sectors in file order: the stream, the directory, the FAT, the DIFAT.
    const TCompoundFileLayout layout = CompoundFileLayout(streamSize);
    const quint32 directorySector = layout.StreamSectors;
    const quint32 firstFatSector = directorySector + 1;
    const quint32 firstDifatSector = firstFatSector + layout.FatSectors;
    auto fatSectorAt = [&](quint32 i) { return firstFatSector + i; };

    QByteArray header(SectorSize, '\0');
    const uchar signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), header.begin());
    Put16(header, 24, 0x003E); // minor version
    Put16(header, 26, 0x0003); // major version: 512-byte sectors
    Put16(header, 28, 0xFFFE); // little-endian
    Put16(header, 30, 9);      // sector shift
    Put16(header, 32, 6);      // mini sector shift
    Put32(header, 44, layout.FatSectors);
    Put32(header, 48, directorySector);
    Put32(header, 56, quint32(MiniStreamCutoff));
    Put32(header, 60, EndOfChain); // no mini FAT
    // With no DIFAT sectors the chain start is ENDOFCHAIN, and the header's 109 slots list every
    // FAT sector.
    Put32(header, 68, layout.DifatSectors ? firstDifatSector : EndOfChain);
    Put32(header, 72, layout.DifatSectors);
    for (quint32 i = 0; i < HeaderDifatEntries; ++i)
        Put32(header, 76 + 4 * i, i < layout.FatSectors ? fatSectorAt(i) : FreeSect);
    WriteOrThrow(out, header);

    // The length is measured through pos(), which needs a random-access device; on a sequential
    // device pos() stays 0 and the size check throws.
    const qint64 before = out.pos();
    writeStream(out);
    const qint64 written = out.pos() - before;
    if (written != streamSize)
        throw EXlsError(QStringLiteral("The stream wrote %1 bytes instead of %2").arg(written).arg(streamSize));
    // Pads the last stream sector; for example, 5000 bytes take 10 sectors and get 120 zero bytes.
    const qint64 padding = qint64(layout.StreamSectors) * SectorSize - streamSize;
    if (padding > 0)
        WriteOrThrow(out, QByteArray(padding, '\0'));

    QByteArray directory;
    directory.reserve(SectorSize);
    // The root (type 5) has entry 1, the stream (type 2), as its only child. The root's start is
    // ENDOFCHAIN since there is no mini stream.
    directory += DirectoryEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    directory += DirectoryEntry(streamName, 2, NoStream, 0, streamSize);
    // Four 128-byte entries fill the one 512-byte directory sector.
    directory += EmptyDirectoryEntry();
    directory += EmptyDirectoryEntry();
    WriteOrThrow(out, directory);

    QByteArray fat(qint64(layout.FatSectors) * SectorSize, char(0xFF)); // all FREESECT
    quint32 entry = 0;
    // FAT entries go in sector order: each stream sector links to the next, and the last one ends
    // the chain.
    for (; entry + 1 < layout.StreamSectors; ++entry)
        Put32(fat, 4 * entry, entry + 1);
    Put32(fat, 4 * entry++, EndOfChain); // the stream's last sector
    Put32(fat, 4 * entry++, EndOfChain); // the directory's one sector
    // FAT and DIFAT sectors are marked, not chained; for example, with 2048 stream sectors and 17
    // FAT sectors, entries 2049 to 2065 hold FATSECT.
    for (quint32 i = 0; i < layout.FatSectors; ++i)
        Put32(fat, 4 * entry++, FatSect);
    for (quint32 i = 0; i < layout.DifatSectors; ++i)
        Put32(fat, 4 * entry++, DifSect);
    WriteOrThrow(out, fat);

    // The header already lists the first 109 FAT sectors. Each DIFAT sector lists up to 127 more
    // and leaves unused slots as FREESECT. Its last slot links to the next DIFAT sector or ends
    // the chain.
    quint32 listed = HeaderDifatEntries;
    for (quint32 d = 0; d < layout.DifatSectors; ++d) {
        QByteArray difat(SectorSize, char(0xFF));
        for (quint32 i = 0; i < EntriesPerDifatSector && listed < layout.FatSectors; ++i, ++listed)
            Put32(difat, 4 * i, fatSectorAt(listed));
        Put32(difat, 4 * EntriesPerDifatSector, d + 1 < layout.DifatSectors ? firstDifatSector + d + 1 : EndOfChain);
        WriteOrThrow(out, difat);
    }
}
