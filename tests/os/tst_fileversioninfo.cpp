#include "platform/os/FileVersionInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <memory>

namespace {

QString PeFixture(const QString& name)
{
    return QDir(QStringLiteral(VELMORA_PE_FIXTURE_DIR)).filePath(name);
}

// "a.b.c.d", or empty for no version: readable when a comparison fails.
QString Text(const std::optional<TFileVersion>& version)
{
    if (!version)
        return QString();
    const auto& v = *version;
    return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read test file %s", qPrintable(path));
    return file.readAll();
}

// Parses a copy of the bytes held in an allocation of exactly their size, so
// the sanitizer build catches any read past the end.
std::optional<TFileVersion> ReadExact(const char* data, qsizetype size)
{
    auto copy = std::make_unique<char[]>(size_t(qMax<qsizetype>(size, 1)));
    std::memcpy(copy.get(), data, size_t(size));
    return ReadFileVersionFromBytes(QByteArray::fromRawData(copy.get(), size));
}

// A minimal ELF file holding one note, in either class and byte order, found
// through a section header, a program header, or both.
QByteArray MakeElf(bool is64, bool bigEndian, bool withSections, bool withSegments, const QByteArray& owner,
                   quint32 type, const std::array<quint16, 4>& version)
{
    QByteArray out;
    auto put = [&](quint64 value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = bigEndian ? 8 * (size - 1 - i) : 8 * i;
            out.append(char((value >> shift) & 0xFF));
        }
    };
    const int word = is64 ? 8 : 4;
    const int headerSize = is64 ? 64 : 52;
    const int segmentSize = is64 ? 56 : 32;
    const int sectionSize = is64 ? 64 : 40;
    QByteArray note;
    {
        QByteArray name = owner + '\0';
        QByteArray padded = name + QByteArray((4 - name.size() % 4) % 4, '\0');
        QByteArray saved = out;
        out.clear();
        put(quint64(name.size()), 4);
        put(8, 4);
        put(type, 4);
        out += padded;
        for (quint16 v : version)
            put(v, 2);
        note = out;
        out = saved;
    }
    const quint64 segmentTable = withSegments ? quint64(headerSize) : 0;
    const quint64 noteOffset = quint64(headerSize) + (withSegments ? segmentSize : 0);
    const quint64 sectionTable = withSections ? noteOffset + quint64(note.size()) : 0;

    out += QByteArray("\x7F"
                      "ELF",
                      4);
    out += char(is64 ? 2 : 1);
    out += char(bigEndian ? 2 : 1);
    out += char(1);
    out += QByteArray(9, '\0');
    put(3, 2);                    // e_type: shared object
    put(is64 ? 62 : 3, 2);        // e_machine
    put(1, 4);                    // e_version
    put(0, word);                 // e_entry
    put(segmentTable, word);      // e_phoff
    put(sectionTable, word);      // e_shoff
    put(0, 4);                    // e_flags
    put(quint64(headerSize), 2);  // e_ehsize
    put(quint64(segmentSize), 2); // e_phentsize
    put(withSegments ? 1 : 0, 2); // e_phnum
    put(quint64(sectionSize), 2); // e_shentsize
    put(withSections ? 2 : 0, 2); // e_shnum
    put(0, 2);                    // e_shstrndx
    if (withSegments) {
        put(4, 4); // PT_NOTE
        if (is64) {
            put(4, 4);
            put(noteOffset, 8);
            put(0, 8);
            put(0, 8);
            put(quint64(note.size()), 8);
            put(quint64(note.size()), 8);
            put(4, 8);
        } else {
            put(noteOffset, 4);
            put(0, 4);
            put(0, 4);
            put(quint64(note.size()), 4);
            put(quint64(note.size()), 4);
            put(4, 4);
            put(4, 4);
        }
    }
    out += note;
    if (withSections) {
        out += QByteArray(sectionSize, '\0'); // the null section
        put(0, 4);                            // sh_name
        put(7, 4);                            // SHT_NOTE
        put(2, word);                         // sh_flags: alloc
        put(0, word);                         // sh_addr
        put(noteOffset, word);                // sh_offset
        put(quint64(note.size()), word);      // sh_size
        put(0, 4);                            // sh_link
        put(0, 4);                            // sh_info
        put(4, word);                         // sh_addralign
        put(0, word);                         // sh_entsize
    }
    return out;
}

} // namespace

class TestFileVersionInfo : public QObject
{
    Q_OBJECT
private slots:
    void files_data();
    void files();
    void elfLayouts_data();
    void elfLayouts();
    void truncatedCopies_data();
    void truncatedCopies();
    void bitFlippedCopies_data();
    void bitFlippedCopies();
    void hostileCounts();
};

void TestFileVersionInfo::files_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // Product versions differ from file versions in the PE files: only the
    // file-version words count.
    QTest::newRow("PE32+ library 7.0.7.0") << PeFixture(QStringLiteral("fixture.dll")) << "7.0.7.0";
    QTest::newRow("PE32+ program 3.0.1.41495") << PeFixture(QStringLiteral("fixture.exe")) << "3.0.1.41495";
    QTest::newRow("PE32 resource library") << PeFixture(QStringLiteral("fixture32.dll")) << "7.0.7.0";
    QTest::newRow("PE without version") << PeFixture(QStringLiteral("plain.exe")) << "";
    // Stamped by our build: an ELF note, or a version resource on Windows.
    QTest::newRow("stamped library") << QStringLiteral(VELMORA_STAMPED_FIXTURE) << "2.5.65535.7";
    QTest::newRow("stamped program") << QStringLiteral(VELMORA_STAMPED_PROGRAM)
                                     << QStringLiteral(VELMORA_PROJECT_VERSION);
    QTest::newRow("unstamped program") << QCoreApplication::applicationFilePath() << "";
    QTest::newRow("text file") << QStringLiteral(VELMORA_TEST_DATA_DIR "/CMakeLists.txt") << "";
    QTest::newRow("missing file") << QStringLiteral(VELMORA_TEST_DATA_DIR "/no-such-file.dll") << "";
    QTest::newRow("folder") << QStringLiteral(VELMORA_TEST_DATA_DIR) << "";
    QTest::newRow("no name") << QString() << "";
}

void TestFileVersionInfo::files()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    if (!path.isEmpty() && !expected.isEmpty())
        QVERIFY2(QFile::exists(path), qPrintable(path + QStringLiteral(" was not built")));
    QCOMPARE(Text(ReadFileVersion(path)), expected);
}

void TestFileVersionInfo::elfLayouts_data()
{
    QTest::addColumn<bool>("is64");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<bool>("withSections");
    QTest::addColumn<bool>("withSegments");
    QTest::addColumn<QByteArray>("owner");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    const QByteArray velmora("Velmora");
    for (const bool is64 : {false, true}) {
        for (const bool big : {false, true}) {
            const QString name = QStringLiteral("%1-bit %2").arg(is64 ? 64 : 32).arg(big ? "big" : "little");
            QTest::newRow(qPrintable(name + " section"))
                << is64 << big << true << false << velmora << 1 << "1.2.513.65535";
            QTest::newRow(qPrintable(name + " segment"))
                << is64 << big << false << true << velmora << 1 << "1.2.513.65535";
        }
    }
    QTest::newRow("other owner") << true << false << true << true << QByteArray("GNU") << 1 << "";
    QTest::newRow("owner prefix") << true << false << true << true << QByteArray("Velmor") << 1 << "";
    QTest::newRow("other type") << true << false << true << true << velmora << 3 << "";
}

void TestFileVersionInfo::elfLayouts()
{
    QFETCH(bool, is64);
    QFETCH(bool, bigEndian);
    QFETCH(bool, withSections);
    QFETCH(bool, withSegments);
    QFETCH(QByteArray, owner);
    QFETCH(int, type);
    QFETCH(QString, expected);
    const QByteArray elf =
        MakeElf(is64, bigEndian, withSections, withSegments, owner, quint32(type), {1, 2, 513, 65535});
    QCOMPARE(Text(ReadExact(elf.constData(), elf.size())), expected);
}

void TestFileVersionInfo::truncatedCopies_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("PE32+ library") << PeFixture(QStringLiteral("fixture.dll"));
    QTest::newRow("PE32+ program") << PeFixture(QStringLiteral("fixture.exe"));
    QTest::newRow("PE32 library") << PeFixture(QStringLiteral("fixture32.dll"));
    QTest::newRow("stamped library") << QStringLiteral(VELMORA_STAMPED_FIXTURE);
}

// A cut file answers nothing or the whole file's version, never another one,
// and never reads past its end.
void TestFileVersionInfo::truncatedCopies()
{
    QFETCH(QString, path);
    const QByteArray bytes = ReadAll(path);
    const auto whole = ReadFileVersionFromBytes(bytes);
    QVERIFY(whole);
    // Every cut in the headers, and every cut around the version data; a
    // sample of cuts elsewhere.
    const qsizetype versionAt =
        qMax<qsizetype>(bytes.indexOf(QByteArray("V\0S\0_\0V\0E\0R", 11)), bytes.indexOf(QByteArray("Velmora\0", 8)));
    QVERIFY(versionAt > 0);
    int answered = 0;
    for (qsizetype size = 0; size < bytes.size(); ++size) {
        const bool dense = size < 4096 || qAbs(size - versionAt) < 2048;
        if (!dense && size % 61 != 0)
            continue;
        const auto version = ReadExact(bytes.constData(), size);
        if (version) {
            QCOMPARE(Text(version), Text(whole));
            ++answered;
        }
    }
    // Once the version data is whole the answer must come back (the PE
    // sections may still be cut short, so only the ELF note is sure).
    if (bytes.startsWith("\x7F"))
        QVERIFY(answered > 0);
}

void TestFileVersionInfo::bitFlippedCopies_data()
{
    truncatedCopies_data();
}

// Random damage to the headers and to the version data: any answer will do,
// as long as nothing is read out of bounds (the sanitizer build checks).
void TestFileVersionInfo::bitFlippedCopies()
{
    QFETCH(QString, path);
    const QByteArray bytes = ReadAll(path);
    QVERIFY(ReadFileVersionFromBytes(bytes));
    const qsizetype versionAt =
        qMax<qsizetype>(bytes.indexOf(QByteArray("V\0S\0_\0V\0E\0R", 11)), bytes.indexOf(QByteArray("Velmora\0", 8)));
    QRandomGenerator random(20240601); // fixed: a failure can be replayed
    const qsizetype headerSpan = qMin<qsizetype>(bytes.size(), 1024);
    const qsizetype resourceStart = qMax<qsizetype>(0, versionAt - 1024);
    const qsizetype resourceSpan = qMin<qsizetype>(bytes.size() - resourceStart, 2048);
    QByteArray copy;
    for (int round = 0; round < 3000; ++round) {
        copy = bytes;
        const int flips = 1 + random.bounded(8);
        for (int i = 0; i < flips; ++i) {
            const qsizetype at =
                random.bounded(2) ? random.bounded(headerSpan) : resourceStart + random.bounded(resourceSpan);
            copy[at] = char(copy[at] ^ (1 << random.bounded(8)));
        }
        ReadExact(copy.constData(), copy.size());
    }
}

// Counts and offsets at their limits: no endless walk, no read out of bounds.
void TestFileVersionInfo::hostileCounts()
{
    QByteArray elf = MakeElf(true, false, true, false, "Velmora", 1, {1, 0, 0, 0});
    // e_shnum 0 sends the reader to section 0's size for the real count.
    qToLittleEndian<quint16>(0, elf.data() + 0x3C);
    const qsizetype table = qsizetype(qFromLittleEndian<quint64>(elf.constData() + 0x28));
    qToLittleEndian<quint64>(~quint64(0), elf.data() + table + 0x20);
    QCOMPARE(Text(ReadExact(elf.constData(), elf.size())), QStringLiteral("1.0.0.0"));
    // A note size running past the file.
    QByteArray note = MakeElf(false, true, true, false, "Velmora", 1, {1, 0, 0, 0});
    qToBigEndian<quint32>(0x7FFFFFF0, note.data() + 52 + 4);
    QCOMPARE(Text(ReadExact(note.constData(), note.size())), QString());

    // A PE resource root whose subdirectory entries point back at the root.
    QByteArray pe = ReadAll(PeFixture(QStringLiteral("fixture32.dll")));
    QVERIFY(ReadFileVersionFromBytes(pe));
    const qsizetype root =
        pe.indexOf(QByteArray("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\x10\0\0\0", 20)); // RT_VERSION only
    QVERIFY2(root > 0, "resource root not found");
    qToLittleEndian<quint32>(0x80000000u, pe.data() + root + 16 + 4); // type -> root itself
    QCOMPARE(Text(ReadExact(pe.constData(), pe.size())), QString());
}

QTEST_GUILESS_MAIN(TestFileVersionInfo)
#include "tst_fileversioninfo.moc"
