/*
 * Reads a four-part file version from the bytes of a PE or ELF file held in memory. For PE it goes
 * from the DOS header to the PE header, the optional header's resource directory, the section that
 * holds it, three levels of the resource tree and finally VS_FIXEDFILEINFO. For ELF it searches
 * the note sections, then the note segments, for a note of kNoteTypeVersion owned by kNoteOwner
 * whose 8-byte descriptor holds four 16-bit words. Every read goes through TBytes, which
 * ReadElfVersion switches to the file's byte order first.
 */
#include "platform/os/FileVersionInfo.h"

#include <cstring>

// Both readers work on untrusted bytes: every read goes through TBytes, which
// answers "no" instead of reading past the end, and all offset arithmetic is
// done in 64 bits with the length checked before the sum is formed.
namespace {

// Points into the caller's QByteArray without copying it, so the array must outlive the reader;
// reads are little-endian unless set otherwise.
class TBytes
{
public:
    TBytes(const QByteArray& bytes, bool bigEndian = false)
        : FData(reinterpret_cast<const uchar*>(bytes.constData())), FSize(quint64(bytes.size())), FBig(bigEndian)
    {}
    quint64 Size() const { return FSize; }
    void SetBigEndian(bool big) { FBig = big; }
    // Compares against the remaining room instead of forming offset + length, which could wrap:
    // with size 100, offset 98 and length 4, 4 > 2 gives false.
    bool Has(quint64 offset, quint64 length) const { return offset <= FSize && length <= FSize - offset; }
    // Unchecked; callers first prove the range with Has.
    const uchar* At(quint64 offset) const { return FData + offset; }

    bool U8(quint64 offset, quint64& value) const { return Read(offset, 1, value); }
    bool U16(quint64 offset, quint64& value) const { return Read(offset, 2, value); }
    bool U32(quint64 offset, quint64& value) const { return Read(offset, 4, value); }
    bool U64(quint64 offset, quint64& value) const { return Read(offset, 8, value); }

private:
    bool Read(quint64 offset, int length, quint64& value) const
    {
        if (!Has(offset, quint64(length)))
            return false;
        value = 0;
        for (int i = 0; i < length; ++i) {
            // Big-endian puts the first byte highest: bytes 12 34 read as U16 give 0x1234
            // big-endian and 0x3412 little-endian.
            const int shift = FBig ? 8 * (length - 1 - i) : 8 * i;
            value |= quint64(FData[offset + i]) << shift;
        }
        return true;
    }

    const uchar* FData;
    quint64 FSize;
    bool FBig;
};

// Rounds up to a multiple of a nonzero alignment: AlignUp(38, 4) is 40 and AlignUp(40, 4) stays
// 40.
quint64 AlignUp(quint64 value, quint64 alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// ---- PE: the fixed file info of the RT_VERSION resource ----

constexpr quint64 kResourceTypeVersion = 16;
// In a resource entry the high bit of the name word marks a string name, and of the data word a
// subdirectory.
constexpr quint64 kHighBit = 0x80000000u;
constexpr quint64 kFixedFileInfoSignature = 0xFEEF04BDu;
// The size in bytes of VS_FIXEDFILEINFO, the least a version block's value may hold.
constexpr quint64 kFixedFileInfoSize = 52;

// Where the 40-byte section headers start in the file and how many there are.
struct TPeSections
{
    quint64 TableOffset = 0;
    quint64 Count = 0;
};

// A relative virtual address to its place in the file, through the section
// that holds it in its raw data.
std::optional<quint64> RvaToOffset(const TBytes& b, const TPeSections& sections, quint64 rva, quint64 length)
{
    for (quint64 i = 0; i < sections.Count; ++i) {
        // VirtualAddress sits at 12, SizeOfRawData at 16 and PointerToRawData at 20 of each
        // header.
        const quint64 header = sections.TableOffset + i * 40;
        quint64 virtualAddress = 0, rawSize = 0, rawPointer = 0;
        if (!b.U32(header + 12, virtualAddress) || !b.U32(header + 16, rawSize) || !b.U32(header + 20, rawPointer))
            return std::nullopt;
        // Only the raw data counts, so an address in a section's uninitialised tail is not found.
        // Example: VirtualAddress 0x2000, raw size 0x400 and raw pointer 0x600 map RVA 0x2010 to
        // file offset 0x610.
        if (rva < virtualAddress || rva - virtualAddress >= rawSize)
            continue;
        const quint64 within = rva - virtualAddress;
        // The whole range must lie inside one section's raw data, not spill into the next.
        if (length > rawSize - within)
            return std::nullopt;
        const quint64 offset = rawPointer + within;
        if (!b.Has(offset, length))
            return std::nullopt;
        return offset;
    }
    return std::nullopt;
}

// An entry of a resource directory: the ID entries follow the named ones.
// Answers the entry's data offset (relative to the resource root) and whether
// it names a subdirectory.
struct TResourceEntry
{
    quint64 Offset = 0;
    bool IsDirectory = false;
};

// The directory header is 16 bytes, with the named-entry count at 12 and the ID count at 14,
// followed by 8-byte entries. With an id the named entries are skipped and the first matching ID
// entry is taken; without one the very first entry, of either kind, is taken.
std::optional<TResourceEntry> FindResourceEntry(const TBytes& b, quint64 directory, std::optional<quint64> id)
{
    quint64 named = 0, ids = 0;
    if (!b.U16(directory + 12, named) || !b.U16(directory + 14, ids))
        return std::nullopt;
    const quint64 first = id ? named : 0;
    const quint64 end = named + ids;
    for (quint64 i = first; i < end; ++i) {
        const quint64 entry = directory + 16 + i * 8;
        quint64 name = 0, data = 0;
        if (!b.U32(entry, name) || !b.U32(entry + 4, data))
            return std::nullopt;
        if (id && ((name & kHighBit) || name != *id))
            continue;
        // The high bit is stripped so Offset is a plain offset from the resource root.
        return TResourceEntry{data & ~kHighBit, (data & kHighBit) != 0};
    }
    return std::nullopt;
}

std::optional<TFileVersion> FixedFileVersion(const TBytes& b, quint64 block, quint64 blockSize)
{
    // VS_VERSIONINFO: wLength, wValueLength, wType, the key in UTF-16, padding
    // to a 32-bit boundary, then VS_FIXEDFILEINFO.
    static const char16_t key[] = u"VS_VERSION_INFO";
    // The key is 15 UTF-16 units plus the terminator, 32 bytes, and the comparison below includes
    // the terminator.
    constexpr quint64 keyBytes = sizeof key; // with the terminator
    quint64 length = 0, valueLength = 0;
    if (!b.U16(block, length) || !b.U16(block + 2, valueLength))
        return std::nullopt;
    // The block may not claim more than the resource entry's size, and its value must hold a whole
    // VS_FIXEDFILEINFO.
    if (length > blockSize || valueLength < kFixedFileInfoSize)
        return std::nullopt;
    for (quint64 i = 0; i < keyBytes / 2; ++i) {
        quint64 c = 0;
        if (!b.U16(block + 6 + 2 * i, c) || c != key[i])
            return std::nullopt;
    }
    // The key starts at 6, after the three 16-bit words, so the value starts at AlignUp(6 + 32, 4)
    // = 40 from the block.
    const quint64 value = AlignUp(6 + keyBytes, 4);
    if (value + kFixedFileInfoSize > length)
        return std::nullopt;
    quint64 signature = 0, ms = 0, ls = 0;
    if (!b.U32(block + value, signature) || signature != kFixedFileInfoSignature || !b.U32(block + value + 8, ms) ||
        !b.U32(block + value + 12, ls))
        return std::nullopt;
    // dwFileVersionMS (at +8) carries major and minor, dwFileVersionLS (at +12) release and build:
    // 0x00020005 gives 2.5.
    return TFileVersion{quint16(ms >> 16), quint16(ms), quint16(ls >> 16), quint16(ls)};
}

std::optional<TFileVersion> ReadPeVersion(const TBytes& b)
{
    quint64 peOffset = 0, signature = 0;
    // e_lfanew at 0x3C gives the offset of the PE header.
    if (!b.U32(0x3C, peOffset) || !b.U32(peOffset, signature) || signature != 0x00004550) // "PE\0\0"
        return std::nullopt;
    // The COFF header follows the 4-byte signature: NumberOfSections at +2, SizeOfOptionalHeader
    // at +16, and the optional header after its 20 bytes.
    const quint64 coff = peOffset + 4;
    quint64 sectionCount = 0, optionalSize = 0, magic = 0;
    if (!b.U16(coff + 2, sectionCount) || !b.U16(coff + 16, optionalSize))
        return std::nullopt;
    const quint64 optional = coff + 20;
    if (!b.U16(optional, magic))
        return std::nullopt;
    // NumberOfRvaAndSizes sits at a different place in the PE32 and PE32+ optional headers.
    quint64 directoryCountAt = 0;
    if (magic == 0x10B)
        directoryCountAt = 92; // PE32
    else if (magic == 0x20B)
        directoryCountAt = 108; // PE32+
    else
        return std::nullopt;
    quint64 directoryCount = 0;
    // The resource directory is data directory 2, so at least three must be declared.
    if (!b.U32(optional + directoryCountAt, directoryCount) || directoryCount <= 2)
        return std::nullopt;
    // The 8-byte directories follow the count; entry 2 is 4 + 16 bytes on, for PE32 at optional +
    // 112.
    const quint64 resourceDirectory = optional + directoryCountAt + 4 + 2 * 8;
    // The entry must also lie within the optional header's declared size, not only within the
    // file.
    if (resourceDirectory + 8 > optional + optionalSize)
        return std::nullopt;
    quint64 resourceRva = 0, resourceSize = 0;
    // A zero RVA means the file has no resources.
    if (!b.U32(resourceDirectory, resourceRva) || !b.U32(resourceDirectory + 4, resourceSize) || resourceRva == 0)
        return std::nullopt;

    // The section table starts right after the optional header.
    const TPeSections sections{optional + optionalSize, sectionCount};
    // NumberOfSections is 16 bits, so Count * 40 cannot overflow.
    if (!b.Has(sections.TableOffset, sections.Count * 40))
        return std::nullopt;
    // The root needs its 16-byte directory header mapped.
    const auto root = RvaToOffset(b, sections, resourceRva, 16);
    if (!root)
        return std::nullopt;

    // type RT_VERSION -> its first name -> its first language -> data entry.
    // The depth is fixed, so a directory that points back at itself cannot
    // make us loop; each step only checks that the kind of entry is right.
    const auto type = FindResourceEntry(b, *root, kResourceTypeVersion);
    // A type entry must be a directory and the language entry below must be a leaf, that is a data
    // entry.
    if (!type || !type->IsDirectory)
        return std::nullopt;
    const auto name = FindResourceEntry(b, *root + type->Offset, std::nullopt);
    if (!name || !name->IsDirectory)
        return std::nullopt;
    const auto language = FindResourceEntry(b, *root + name->Offset, std::nullopt);
    if (!language || language->IsDirectory)
        return std::nullopt;
    // Entry offsets are relative to the resource root; the data entry holds OffsetToData as an
    // RVA, then Size.
    const quint64 dataEntry = *root + language->Offset;
    quint64 dataRva = 0, dataSize = 0;
    if (!b.U32(dataEntry, dataRva) || !b.U32(dataEntry + 4, dataSize))
        return std::nullopt;
    // The resource must lie whole in one section's raw data before its bytes are parsed.
    const auto data = RvaToOffset(b, sections, dataRva, dataSize);
    if (!data)
        return std::nullopt;
    return FixedFileVersion(b, *data, dataSize);
}

// ---- ELF: the version note our build stamps ----

constexpr quint64 kNoteTypeVersion = 1;
constexpr char kNoteOwner[] = "Velmora"; // with its terminator: 8 bytes
// SHT_NOTE and PT_NOTE in the ELF section and program header tables.
constexpr quint64 kSectionTypeNote = 7;
constexpr quint64 kSegmentTypeNote = 4;

// Address fields are 8 bytes in ELFCLASS64 files and 4 in ELFCLASS32.
struct TElfLayout
{
    bool Is64 = false;
    quint64 Address(const TBytes& b, quint64 offset, bool& ok) const
    {
        quint64 value = 0;
        // ok is sticky: once false, further reads are skipped and answer 0, so a chain of reads
        // needs one check at the end.
        ok = ok && (Is64 ? b.U64(offset, value) : b.U32(offset, value));
        return value;
    }
};

// Walks the notes in [offset, offset + size) for ours.
std::optional<TFileVersion> FindVersionNote(const TBytes& b, quint64 offset, quint64 size, quint64 alignment)
{
    // With the whole range in the file, every read below that stays inside [0, size) is in bounds.
    if (!b.Has(offset, size))
        return std::nullopt;
    // Only 8 is honoured; 0, 1, 4 or any other value is treated as 4.
    if (alignment != 8)
        alignment = 4;
    quint64 at = 0;
    // at is relative to offset; each record starts with namesz, descsz and type, 12 bytes.
    while (at + 12 <= size) {
        quint64 nameSize = 0, descSize = 0, type = 0;
        if (!b.U32(offset + at, nameSize) || !b.U32(offset + at + 4, descSize) || !b.U32(offset + at + 8, type))
            return std::nullopt;
        const quint64 name = at + 12;
        if (nameSize > size - name)
            return std::nullopt;
        // Example with alignment 4: a record at 0 with an 8-byte name puts the name at 12, the
        // descriptor at AlignUp(20, 4) = 20, and with an 8-byte descriptor the next record at 28.
        const quint64 desc = AlignUp(name + nameSize, alignment);
        if (desc > size || descSize > size - desc)
            return std::nullopt;
        // The name must be kNoteOwner exactly, terminator included, and the descriptor exactly
        // four 16-bit words.
        if (type == kNoteTypeVersion && nameSize == sizeof kNoteOwner && descSize == 8 &&
            std::memcmp(b.At(offset + name), kNoteOwner, sizeof kNoteOwner) == 0) {
            TFileVersion version{};
            for (int i = 0; i < 4; ++i) {
                quint64 part = 0;
                // The reads cannot fail: the 8-byte descriptor was proven to lie inside the range.
                // The words come in the file's byte order.
                b.U16(offset + desc + 2 * i, part);
                version[i] = quint16(part);
            }
            return version;
        }
        // desc is at least at + 12, so at always grows and the walk ends.
        at = AlignUp(desc + descSize, alignment);
    }
    return std::nullopt;
}

// Takes the reader by reference because it switches the reader's byte order.
std::optional<TFileVersion> ReadElfVersion(TBytes& b)
{
    quint64 elfClass = 0, dataEncoding = 0;
    // EI_CLASS (1 for 32-bit, 2 for 64-bit) and EI_DATA (1 little-endian, 2 big-endian) from
    // e_ident.
    if (!b.U8(4, elfClass) || !b.U8(5, dataEncoding))
        return std::nullopt;
    if ((elfClass != 1 && elfClass != 2) || (dataEncoding != 1 && dataEncoding != 2))
        return std::nullopt;
    b.SetBigEndian(dataEncoding == 2);
    const TElfLayout elf{elfClass == 2};
    bool ok = true;

    // Section headers: every SHT_NOTE section.
    const quint64 sectionTable = elf.Address(b, elf.Is64 ? 0x28 : 0x20, ok);
    quint64 sectionEntrySize = 0, sectionCount = 0;
    ok = ok && b.U16(elf.Is64 ? 0x3A : 0x2E, sectionEntrySize) && b.U16(elf.Is64 ? 0x3C : 0x30, sectionCount);
    // The standard header sizes, so every field read below lies inside its entry.
    const quint64 minSectionEntry = elf.Is64 ? 0x40 : 0x28;
    if (ok && sectionTable != 0 && sectionEntrySize >= minSectionEntry) {
        if (sectionCount == 0) // more than 0xff00 sections: the count is in section 0
            sectionCount = elf.Address(b, sectionTable + (elf.Is64 ? 0x20 : 0x14), ok);
        // Never more headers than the file can hold: a hostile count cannot make us spin.
        const quint64 room = sectionTable < b.Size() ? (b.Size() - sectionTable) / sectionEntrySize : 0;
        sectionCount = qMin(sectionCount, room);
        for (quint64 i = 0; ok && i < sectionCount; ++i) {
            const quint64 header = sectionTable + i * sectionEntrySize;
            quint64 type = 0;
            // sh_type is at +4 in both classes.
            if (!b.U32(header + 4, type) || type != kSectionTypeNote)
                continue;
            bool fieldsOk = true;
            // sh_offset, sh_size and sh_addralign for the file's class.
            const quint64 offset = elf.Address(b, header + (elf.Is64 ? 0x18 : 0x10), fieldsOk);
            const quint64 size = elf.Address(b, header + (elf.Is64 ? 0x20 : 0x14), fieldsOk);
            const quint64 alignment = elf.Address(b, header + (elf.Is64 ? 0x30 : 0x20), fieldsOk);
            // fieldsOk is kept apart from ok, so one unreadable header skips only itself and the
            // walk goes on.
            if (!fieldsOk)
                continue;
            // The first note that matches wins.
            if (auto version = FindVersionNote(b, offset, size, alignment))
                return version;
        }
    }

    // A file without section headers (or stripped of them): the note segments.
    ok = true;
    // e_phoff, then e_phentsize and e_phnum; 56 and 32 are the standard entry sizes for 64- and
    // 32-bit files.
    const quint64 segmentTable = elf.Address(b, elf.Is64 ? 0x20 : 0x1C, ok);
    quint64 segmentEntrySize = 0, segmentCount = 0;
    ok = ok && b.U16(elf.Is64 ? 0x36 : 0x2A, segmentEntrySize) && b.U16(elf.Is64 ? 0x38 : 0x2C, segmentCount);
    const quint64 minSegmentEntry = elf.Is64 ? 0x38 : 0x20;
    if (!ok || segmentTable == 0 || segmentEntrySize < minSegmentEntry)
        return std::nullopt;
    // e_phnum is 16 bits, so at most 65535 headers are tried, and any read past the end just
    // fails.
    for (quint64 i = 0; i < segmentCount; ++i) {
        const quint64 header = segmentTable + i * segmentEntrySize;
        quint64 type = 0;
        if (!b.U32(header, type) || type != kSegmentTypeNote)
            continue;
        bool fieldsOk = true;
        // p_offset, p_filesz and p_align for the file's class; p_type is at +0 in both.
        const quint64 offset = elf.Address(b, header + (elf.Is64 ? 0x08 : 0x04), fieldsOk);
        const quint64 size = elf.Address(b, header + (elf.Is64 ? 0x20 : 0x10), fieldsOk);
        const quint64 alignment = elf.Address(b, header + (elf.Is64 ? 0x30 : 0x1C), fieldsOk);
        if (!fieldsOk)
            continue;
        if (auto version = FindVersionNote(b, offset, size, alignment))
            return version;
    }
    return std::nullopt;
}

} // namespace

std::optional<TFileVersion> ReadFileVersionFromBytes(const QByteArray& bytes)
{
    // The reader starts little-endian, as PE files are; the ELF reader may switch it.
    TBytes b(bytes);
    if (bytes.startsWith("MZ"))
        return ReadPeVersion(b);
    // The literal is split because \x7FELF would take the E as a further hex digit.
    if (bytes.startsWith("\x7F"
                         "ELF"))
        return ReadElfVersion(b);
    // Anything else, an empty array included, has no version here.
    return std::nullopt;
}
