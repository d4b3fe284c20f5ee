// The windowless core of the update client: the chunk loop and its bounds,
// the file write, signed downloads and the signer.
#include "contracts/ServerAddress.h"
#include "contracts/UpdateLibrary_Intf.h"
#include "platform/rpc/ROException.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"
#include "platform/rpc/ROWireFormat.h"
#include "tests/testsupport/ServerFixture.h"
#include "tests/testsupport/TestFiles.h"
#include "tests/update/UpdateTap.h"
#include "tools/signer/UpdateSigning.h"
#include "update/UpdateChunkWire.h"
#include "update/UpdateDownload.h"
#include "update/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>

namespace {

// The update service at a base address, as the client reaches it.
class TUpdateService
{
public:
    // Each instance builds its own message, channel and proxy, so tests that make one per case
    // share no connection state.
    explicit TUpdateService(const QString& baseUrl)
    {
        // The channel must have its address before Create is called, because the proxy is built
        // from this message and channel.
        FChannel.SetTargetURL(UpdateEndpoint(baseUrl));
        // Fields are destroyed in reverse order of declaration, so FSvr is released before the
        // FChannel and FMessage it was created from.
        FSvr = CoUpdateService::Create(FMessage, FChannel);
    }
    // Lets a test pass `*service` wherever an `IUpdateService&` is expected, such as to
    // FetchChunks or CheckUpdateSignature.
    IUpdateService& operator*() { return *FSvr; }

private:
    TROBinMessage FMessage;
    TROWinInetHTTPChannel FChannel;
    std::shared_ptr<IUpdateService> FSvr;
};

// Builds deterministic test content. Because of the `i / 251` term, bytes 256 apart are not always
// equal. For example, byte 102400 gets 407 added (102400 / 251 = 407), so a piece written at the
// wrong offset no longer matches.
QByteArray Pattern(qsizetype size)
{
    // No zero fill is needed, because the loop below writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Environment settings for one test, put back when it ends.
class TEnvSetting
{
public:
    // The old value and whether it was set are read before `qputenv`. `qgetenv` gives an empty
    // array both for an unset variable and for one set to empty, so FWasSet is what tells the two
    // apart.
    TEnvSetting(const char* name, const QByteArray& value)
        : FName(name), FOld(qgetenv(name)), FWasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    // Puts back the exact earlier state, unsetting a variable that did not exist, even when a
    // QVERIFY returns early from the test.
    ~TEnvSetting()
    {
        if (FWasSet)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every use here passes a
    // string literal.
    const char* FName;
    QByteArray FOld;
    bool FWasSet;
};

// The owner's, group's and others' bits, without the running user's own view.
QFileDevice::Permissions ModeBits(QFileDevice::Permissions permissions)
{
    // For example, the `kept` set in writeReplacesWhole (ReadOwner, WriteOwner, ReadGroup) passes
    // through unchanged, while whatever the OS reports for the running user is dropped.
    return permissions & QFileDevice::Permissions(0x7077);
}

using TChunkScript = std::function<std::pair<QByteArray, qint32>(qint32)>;

// The client side of a download with pieces in flight: a message and channel
// of its own, as the update client has.
struct TChunkClient
{
    // Unlike TUpdateService this has no proxy, because StreamChunks takes the message and channel
    // directly and sends its own requests.
    explicit TChunkClient(const QString& baseUrl) { Channel.SetTargetURL(UpdateEndpoint(baseUrl)); }
    TROBinMessage Message;
    TROWinInetHTTPChannel Channel;
};

// A service that cuts `content` into pieces of `piece` bytes whatever Count
// asks, taking `pause` ms over the piece at `slowAt`.
TChunkScript Pieces(const QByteArray& content, qint32 piece, qint32 slowAt = -1, int pause = 0)
{
    // Captures by value, so the script stays valid after the data row that built it is gone.
    return [=](qint32 start) {
        // The pause is keyed to one exact start position, so only the request for that piece is
        // delayed. Requests for other pieces can still be answered meanwhile.
        if (start == slowAt)
            QThread::msleep(ulong(pause));
        // `mid` stops at the end of the content. For 250000 bytes in pieces of 102400, the request
        // at 204800 gets 45200 bytes.
        const QByteArray block = content.mid(start, piece);
        const qint32 next = start + qint32(block.size());
        // A next position of 0 marks the end. For example, 204800 + 45200 = 250000 reaches the
        // size and yields 0. Empty content yields an empty block and 0 on the first request.
        return std::pair{block, next >= content.size() ? 0 : next};
    };
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry a TChunkScript as a row value.
Q_DECLARE_METATYPE(TChunkScript)

class TestUpdateDownload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fetchesWholeFile_data();
    void fetchesWholeFile();
    void brokenServiceEndsWithError_data();
    void brokenServiceEndsWithError();
    void writeReplacesWhole();
    void writeFailureKeepsOld_data();
    void writeFailureKeepsOld();
    void signedDownload_data();
    void signedDownload();
    void malformedKeyRefuses();
    void signerSignsFolder();
    void piecesInFlight_data();
    void piecesInFlight();
    void piecesInFlightRefused_data();
    void piecesInFlightRefused();
    void chunkAnswerRead_data();
    void chunkAnswerRead();

private:
    // One server is shared by every slot. It is started once in initTestCase, and tests add their
    // files to it by name.
    TServerFixture FServer;
};

void TestUpdateDownload::initTestCase()
{
    // Cleared so that values inherited from the shell do not change tests that do not set them.
    // Tests that need a value set it through TEnvSetting.
    qunsetenv("VELMORA_UPDATE_KEY");
    qunsetenv("VELMORA_UPDATE_MAX_BYTES");
    // A failure in initTestCase stops the whole run, since no slot can work without the server.
    QVERIFY2(FServer.Start(), qPrintable(FServer.LastError()));
}

void TestUpdateDownload::fetchesWholeFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<qint32>>("startPositions");
    // Even an empty file costs one request at 0, whose answer ends the download.
    QTest::newRow("empty") << 0 << QList<qint32>{0};
    QTest::newRow("one byte") << 1 << QList<qint32>{0};
    QTest::newRow("exactly one piece") << 102400 << QList<qint32>{0};
    // One byte past a full piece needs a second request at 102400, which returns a single byte.
    QTest::newRow("one byte more") << 102401 << QList<qint32>{0, 102400};
    // 250000 bytes need three requests: 0, 102400 and 204800. The last request returns 45200
    // bytes.
    QTest::newRow("three pieces") << 250000 << QList<qint32>{0, 102400, 204800};
}

void TestUpdateDownload::fetchesWholeFile()
{
    QFETCH(int, size);
    QFETCH(QList<qint32>, startPositions);
    const QByteArray content = Pattern(size);
    // AddUpdateFile returns the stored path, and an empty path means the file could not be added.
    QVERIFY(!FServer.AddUpdateFile(QStringLiteral("whole.bin"), content).isEmpty());
    // The tap forwards each request to the real server and records the method, StartPos and Count
    // of each one.
    TUpdateTap tap(TUpdateTap::PassTo(FServer.BaseUrl()));
    TUpdateService service(tap.BaseUrl());
    int before = 0;
    QList<qsizetype> blocks;
    // The first callback runs before each request and the second gets each received block's size.
    // The counts checked below tie both to the number of requests.
    const QByteArray fetched = FetchChunks(*service, QStringLiteral("whole.bin"), MaxUpdateBytes(),
                                           {[&before] { ++before; }, [&blocks](qsizetype n) { blocks << n; }});
    // Sizes are compared first so that a failure prints the two lengths rather than just a false
    // byte comparison.
    QCOMPARE(fetched.size(), content.size());
    QVERIFY(fetched == content);
    QList<qint32> asked;
    // Every recorded call must be UpdateChunk with the full chunk size, so in this path
    // FetchChunks asks for nothing else, such as a size call.
    for (const TUpdateCall& call : tap.Calls()) {
        QCOMPARE(call.Method, QStringLiteral("UpdateChunk"));
        QCOMPARE(call.Count, UpdateChunkSize);
        asked << call.StartPos;
    }
    QCOMPARE(asked, startPositions);
    QCOMPARE(before, startPositions.size());
    QCOMPARE(blocks.size(), startPositions.size());
}

void TestUpdateDownload::brokenServiceEndsWithError_data()
{
    QTest::addColumn<TChunkScript>("chunk");
    QTest::addColumn<qint64>("limit");
    // A full-size piece, so the rows below fail on their positions and not on the piece size.
    const QByteArray piece(UpdateChunkSize, 'x');
    // After the first answer the service keeps returning 102400 as the next position, so the
    // download would never advance.
    QTest::newRow("StartPos stays put") << TChunkScript([piece](qint32 start) {
        return std::pair{piece, start == 0 ? UpdateChunkSize : start};
    }) << qint64(-1);
    // The next position jumps back to 1 after the first piece.
    QTest::newRow("StartPos goes back") << TChunkScript([piece](qint32 start) {
        return std::pair{piece, start == 0 ? UpdateChunkSize : 1};
    }) << qint64(-1);
    // Each answer moves on a byte but carries no data.
    QTest::newRow("empty pieces that move on") << TChunkScript([](qint32 start) {
        return std::pair{QByteArray(), start + 1};
    }) << qint64(-1);
    // The next position lands 100 bytes past the end of the block just received, which would leave
    // a gap.
    QTest::newRow("StartPos skips ahead") << TChunkScript([](qint32 start) {
        return std::pair{QByteArray(MinUpdatePiece, 'x'), start + MinUpdatePiece + 100};
    }) << qint64(-1);
    // Each piece moves on, but a byte at a time would take a million round trips.
    QTest::newRow("one-byte pieces") << TChunkScript([](qint32 start) {
        return std::pair{QByteArray(1, 'x'), start + 1};
    }) << qint64(-1);
    // With no announced limit, only the 1000000-byte setting can stop this service.
    QTest::newRow("never ends, past the setting") << TChunkScript([piece](qint32 start) {
        return std::pair{piece, start + UpdateChunkSize};
    }) << qint64(-1);
    // The service would keep sending, but 250000 bytes were announced. The third full piece would
    // reach 307200.
    QTest::newRow("more than announced") << TChunkScript([piece](qint32 start) {
        return std::pair{piece, start + UpdateChunkSize};
    }) << qint64(250000);
    // One answer of 2000 bytes claims to be the last, yet 1000 were announced.
    QTest::newRow("one piece over the size") << TChunkScript([](qint32) {
        return std::pair{QByteArray(2000, 'x'), 0};
    }) << qint64(1000);
}

void TestUpdateDownload::brokenServiceEndsWithError()
{
    QFETCH(TChunkScript, chunk);
    QFETCH(qint64, limit);
    // A small setting, so that a service that never ends is stopped soon.
    const TEnvSetting maxBytes("VELMORA_UPDATE_MAX_BYTES", "1000000");
    // Scripted with only a chunk answer; the download is never passed to the real server.
    TUpdateTap tap(TUpdateTap::Scripted({.Chunk = chunk}));
    TUpdateService service(tap.BaseUrl());
    // A negative `limit` in the row means use the configured maximum. 1000000 / 102400 is about
    // 9.8, so the tenth full piece already exceeds it.
    QVERIFY_THROWS_EXCEPTION(EUpdateError,
                             FetchChunks(*service, QStringLiteral("f.bin"), limit < 0 ? MaxUpdateBytes() : limit));
    // Ended by the bound, not by the service: 1000000 bytes take at most 10 pieces.
    QVERIFY2(tap.Calls().size() <= 10, qPrintable(QString::number(tap.Calls().size())));
}

void TestUpdateDownload::writeReplacesWhole()
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("Client.exe"));
    QFile file(old);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old program") > 0);
    file.close();
    // A mode that differs from the usual default, so keeping it after the write is shown and not
    // just a default recreated.
    const auto kept = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(old, kept));
    // Writes over an existing file. The whole content must be replaced, not appended to or mixed
    // with the old bytes.
    WriteUpdatedFile(old, Pattern(5000));
    QVERIFY(ReadAll(old) == Pattern(5000));
    // The replaced file keeps the owner, group and other bits it had before the write.
    QCOMPARE(ModeBits(QFile::permissions(old)), kept);

    // A new file is a program the launcher may start.
    const QString fresh = dir.filePath(QStringLiteral("UpdateCln.exe"));
    // A target that did not exist before is created with the owner's execute bit.
    WriteUpdatedFile(fresh, "new program");
    QVERIFY(QFile::permissions(fresh) & QFileDevice::ExeOwner);
    // The listing includes hidden files, so any temporary file left beside the targets would show
    // up here. The list is name-sorted by default.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("Client.exe"), QStringLiteral("UpdateCln.exe")}));
}

void TestUpdateDownload::writeFailureKeepsOld_data()
{
    QTest::addColumn<QString>("target");
    // Running as any user, root too: a folder in the file's place, and no folder.
    QTest::newRow("a folder in its place") << QStringLiteral("Client.exe");
    QTest::newRow("no such folder") << QStringLiteral("missing/Client.exe");
}

void TestUpdateDownload::writeFailureKeepsOld()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    // A non-empty folder named Client.exe. The first row targets it directly; in the second row it
    // just sits beside a target whose folder does not exist.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Client.exe/inside")));
    // Taken before the write, so the comparison below catches anything the failed write leaves
    // behind.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY_THROWS_EXCEPTION(EUpdateError, WriteUpdatedFile(dir.filePath(target), Pattern(100)));
    // The failed write must not have replaced or emptied the folder that stood in the file's
    // place.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Client.exe/inside"))).isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

void TestUpdateDownload::signedDownload_data()
{
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<QString>("refusal"); // a part of the error's text; empty when accepted
    const QString noMatch = QStringLiteral("does not match the trusted update key");
    // An empty refusal means the download must succeed and the file must hold the content.
    QTest::newRow("good signature") << ""
                                    << "";
    QTest::newRow("no signature") << "remove signature"
                                  << "No signature for \"signed.dll\"";
    QTest::newRow("file changed after signing") << "change file" << noMatch;
    QTest::newRow("signature changed") << "change signature" << noMatch;
    QTest::newRow("signed with another key") << "other key" << noMatch;
    // Adding MaxSignatureBytes bytes puts the signature over the limit whatever its own length.
    QTest::newRow("signature file too large") << "large signature"
                                              << "The signature of \"signed.dll\" has";
    // The same bytes, signed as another file and served under this name.
    QTest::newRow("signed under another name") << "other name" << noMatch;
    // A folder signed by the signer of the first format: said so, not taken.
    QTest::newRow("first format") << "first format"
                                  << "sign the update folder again";
}

void TestUpdateDownload::signedDownload()
{
    QFETCH(QString, tamper);
    QFETCH(QString, refusal);
    // A fresh key per row, so signatures from another row cannot pass.
    const TUpdateSigningKey key = TUpdateSigningKey::Generate();
    // The public key in hex becomes the trusted key for the client during this row only.
    const TEnvSetting trusted("VELMORA_UPDATE_KEY", key.PublicKeyHex().toLatin1());
    QByteArray content = Pattern(150000);
    // The signature covers both the name and the bytes, which is why the other-name row fails even
    // with the same content.
    QByteArray signature = key.SignContent(QStringLiteral("signed.dll"), content);
    if (tamper == u"change file")
        content[70000] = char(content[70000] ^ 1);
    else if (tamper == u"change signature")
        signature[30] = char(signature[30] ^ 0x20);
    else if (tamper == u"other key")
        signature = TUpdateSigningKey::Generate().SignContent(QStringLiteral("signed.dll"), content);
    else if (tamper == u"large signature")
        signature += QByteArray(MaxSignatureBytes, 'x');
    else if (tamper == u"other name")
        signature = key.SignContent(QStringLiteral("UpdateCln.exe"), content);
    else if (tamper == u"first format")
        signature = UpdateSignatureFromFile(signature);
    const QString path = FServer.AddUpdateFile(QStringLiteral("signed.dll"), content);
    QVERIFY(!path.isEmpty());
    // The server is shared across rows, so a signature stored by an earlier row under the same
    // name is removed. Otherwise the remove-signature row would still be served one.
    QFile::remove(path + QStringLiteral(".sig"));
    if (tamper != u"remove signature")
        QVERIFY(!FServer.AddUpdateFile(QStringLiteral("signed.dll.sig"), signature).isEmpty());

    // The client's own way: streamed into the target, hashed as it arrives.
    TUpdateTap tap(TUpdateTap::PassTo(FServer.BaseUrl()));
    // DownloadUpdate is given the message and channel as well as the proxy, so they are built here
    // rather than through TUpdateService.
    TROBinMessage message;
    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(UpdateEndpoint(tap.BaseUrl()));
    const std::shared_ptr<IUpdateService> service = CoUpdateService::Create(message, channel);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("signed.dll"));
    QString error;
    try {
        // The content's size is passed as the size the download expects to receive.
        DownloadUpdate(message, channel, *service, target, QStringLiteral("signed.dll"), content.size());
    } catch (const EUpdateError& e) {
        error = e.Message();
    }
    // Only the error text is compared, so each row picks a part of the message that tells its
    // cause apart.
    if (refusal.isEmpty()) {
        QCOMPARE(error, QString());
        QVERIFY(ReadAll(target) == content);
    } else {
        QVERIFY2(error.contains(refusal), qPrintable(error));
        // A refused download must not leave any file under the target's name.
        QVERIFY(!QFileInfo::exists(target));
    }
    // The signature is fetched from the same service, size first.
    QVERIFY(tap.Methods().contains(QStringLiteral("UpdateSize signed.dll.sig")));
}

void TestUpdateDownload::malformedKeyRefuses()
{
    // A mistyped key must not quietly turn the check off.
    const TEnvSetting trusted("VELMORA_UPDATE_KEY", "abc123");
    TUpdateTap tap(TUpdateTap::PassTo(FServer.BaseUrl()));
    TUpdateService service(tap.BaseUrl());
    // Expected to throw EUpdateError regardless of which file or digest is being checked.
    QVERIFY_THROWS_EXCEPTION(EUpdateError,
                             CheckUpdateSignature(*service, QStringLiteral("any.dll"), UpdateContentDigest("bytes")));
}

void TestUpdateDownload::signerSignsFolder()
{
    const TUpdateSigningKey key = TUpdateSigningKey::Generate();
    QTemporaryDir dir;
    const QString pem = dir.filePath(QStringLiteral("release.pem"));
    QFile keyFile(pem);
    // The private key is written as PEM to a file, because the signer reads its key from a path.
    QVERIFY(keyFile.open(QIODevice::WriteOnly) && keyFile.write(key.PrivateKeyPem()) > 0);
    keyFile.close();
    const QString folder = dir.filePath(QStringLiteral("release"));
    QVERIFY(QDir().mkpath(folder));
    const QStringList files{QStringLiteral("TAVOLoginCln.exe"), QStringLiteral("HiSecure.dll")};
    for (const QString& name : files) {
        QFile file(QDir(folder).filePath(name));
        // Each file's name is put before the pattern, so the two files' contents, and so their
        // signatures, differ.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(name.toUtf8() + Pattern(3000)) > 0);
    }
    // A symbolic link, which the server does not serve, is not signed.
    QVERIFY(QFile::link(QDir(folder).filePath(files.first()), QDir(folder).filePath(QStringLiteral("link.exe"))));

    // The signer's path comes from a build-time macro.
    const QString signer = QStringLiteral(VELMORA_SIGNER);
    QProcess run;
    run.start(signer, {QStringLiteral("--key"), pem, folder});
    // The first run only has to succeed; its output is not checked.
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    // Signing again replaces the signatures and never signs a signature.
    run.start(signer, {QStringLiteral("--key"), pem, folder});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    // Only the second run's error output is read. Its single line must be the notice about the
    // skipped link.
    QCOMPARE(QString::fromUtf8(run.readAllStandardError()).trimmed(),
             QStringLiteral("velmora-signer: skipped link.exe: a symbolic link, which the server does not serve"));
    // QDir::Files lists the link as well, so `link.exe` appears without a `.sig`, and there is no
    // `.sig.sig`.
    QStringList listing = QDir(folder).entryList(QDir::Files);
    listing.sort();
    QCOMPARE(listing, QStringList({QStringLiteral("HiSecure.dll"), QStringLiteral("HiSecure.dll.sig"),
                                   QStringLiteral("TAVOLoginCln.exe"), QStringLiteral("TAVOLoginCln.exe.sig"),
                                   QStringLiteral("link.exe")}));
    for (const QString& name : files) {
        const QString path = QDir(folder).filePath(name);
        const QByteArray signature = ReadAll(path + QStringLiteral(".sig"));
        const QByteArray digest = UpdateContentDigest(ReadAll(path));
        // Each signature must verify against the digest of the file's current bytes under its own
        // name.
        QVERIFY2(VerifyUpdateSignature(key.PublicKey(), name, digest, signature), qPrintable(name));
        // A file and its signature copied under another name do not hold.
        QVERIFY(!VerifyUpdateSignature(key.PublicKey(), QStringLiteral("UpdateCln.exe"), digest, signature));
    }

    // With `--public-key` the signer prints the key's public half in hex instead of signing. It
    // must match what the test trusts elsewhere.
    run.start(signer, {QStringLiteral("--key"), pem, QStringLiteral("--public-key")});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(QString::fromLatin1(run.readAllStandardOutput()).trimmed(), key.PublicKeyHex());

    // A key file that holds no Ed25519 key is refused.
    run.start(signer, {QStringLiteral("--key"), QDir(folder).filePath(files.first()), folder});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 1);
}

void TestUpdateDownload::piecesInFlight_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<TChunkScript>("chunk"); // none: the real server
    QTest::addColumn<QList<qsizetype>>("blocks");
    // `askedBeforeFirst` is the number of requests the tap had seen when the first block arrived.
    // A value of -1 skips that check.
    QTest::addColumn<int>("askedBeforeFirst"); // requests the service saw when the first piece came; -1: any
    const QByteArray content = Pattern(250000);
    // 250000 bytes from the real server: two full pieces and 45200 bytes.
    QTest::newRow("three pieces, real server")
        << 250000 << TChunkScript() << QList<qsizetype>{102400, 102400, 45200} << -1;
    QTest::newRow("one piece, real server") << 1000 << TChunkScript() << QList<qsizetype>{1000} << -1;
    QTest::newRow("exactly two pieces, real server")
        << 204800 << TChunkScript() << QList<qsizetype>{102400, 102400} << -1;
    // Every prediction after the first answer is wrong: followed one at a time.
    QTest::newRow("smaller pieces") << 250000 << Pieces(content, 60000)
                                    << QList<qsizetype>{60000, 60000, 60000, 60000, 10000} << -1;
    // Pieces of 150000 bytes: the first answer holds 150000 and the second the remaining 100000.
    QTest::newRow("larger pieces") << 250000 << Pieces(content, 150000) << QList<qsizetype>{150000, 100000} << -1;
    // The first piece arrives last, after all three were asked: answers are
    // still taken in order.
    QTest::newRow("first piece slow") << 250000 << Pieces(content, 102400, 0, 400)
                                      << QList<qsizetype>{102400, 102400, 45200} << 3;
}

void TestUpdateDownload::piecesInFlight()
{
    QFETCH(int, size);
    QFETCH(TChunkScript, chunk);
    QFETCH(QList<qsizetype>, blocks);
    QFETCH(int, askedBeforeFirst);
    // Whatever the build's setting: the cases are about pieces in flight.
    const TEnvSetting window("VELMORA_UPDATE_WINDOW", "4");
    const QByteArray content = Pattern(size);
    QVERIFY(!FServer.AddUpdateFile(QStringLiteral("flight.bin"), content).isEmpty());
    // Scripted rows announce `size` themselves, while real-server rows get the size from the file
    // just added.
    TUpdateTap tap(chunk ? TUpdateTap::Scripted({.Size = size, .Chunk = chunk})
                         : TUpdateTap::PassTo(FServer.BaseUrl()));
    TChunkClient client(tap.BaseUrl());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flight.bin"));
    // Writes go to the target before Commit; the `named` check below shows nothing is at `path`
    // until then.
    TUpdateTarget target(path);
    QList<qsizetype> seen;
    int before = 0;
    bool named = false;
    qsizetype askedAtFirst = -1;
    const qint64 received =
        StreamChunks(client.Message, client.Channel, QStringLiteral("flight.bin"), MaxUpdateBytes(), size,
                     [&](QByteArrayView block) {
                         target.Write(block);
                         // Set if the final path ever exists while blocks are still being written.
                         named = named || QFileInfo::exists(path);
                     },
                     {[&before] { ++before; },
                      [&](qsizetype n) {
                          // The number of requests seen is recorded only for the first block.
                          if (seen.isEmpty())
                              askedAtFirst = tap.Calls().size();
                          seen << n;
                      }});
    QCOMPARE(received, qint64(size));
    QCOMPARE(seen, blocks);
    QCOMPARE(before, blocks.size());
    // Nothing may appear under the file's name before Commit.
    QVERIFY(!named);
    if (askedBeforeFirst >= 0)
        QCOMPARE(askedAtFirst, qsizetype(askedBeforeFirst));
    // Only Commit puts the received bytes under `path`.
    target.Commit();
    QVERIFY(ReadAll(path) == content);

    // Every request asks for 102400 bytes, from 0 and no position twice; the
    // real server is asked for exactly its pieces, no more.
    QList<qint32> asked;
    for (const TUpdateCall& call : tap.Calls()) {
        QCOMPARE(call.Method, QStringLiteral("UpdateChunk"));
        QCOMPARE(call.Count, UpdateChunkSize);
        asked << call.StartPos;
    }
    // Requests may be sent and recorded out of order while several are in flight, so they are
    // sorted before the checks.
    std::sort(asked.begin(), asked.end());
    QCOMPARE(asked.first(), 0);
    // No position may be asked twice, even when predicted positions turn out wrong.
    QCOMPARE(QSet<qint32>(asked.begin(), asked.end()).size(), asked.size());
    // Scripted rows may see extra requests at wrongly predicted positions, so the exact count is
    // checked only against the real server.
    if (!chunk)
        QCOMPARE(asked.size(), blocks.size());
}

void TestUpdateDownload::piecesInFlightRefused_data()
{
    QTest::addColumn<TChunkScript>("chunk");
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("timeoutMs"); // the channel's, 0: its default
    QTest::addColumn<QString>("error");
    const QByteArray content = Pattern(250000);
    // Only 204800 bytes are served while 250000 are announced, so the answer at 204800 ends the
    // file early.
    QTest::newRow("early end") << Pieces(content.left(204800), 102400) << 250000 << 0 << "ended after 204800";
    // Answers are cut off at what is still expected from their position (and
    // the message around it), not taken whole and then refused.
    QTest::newRow("more than announced") << TChunkScript([](qint32 start) {
        return std::pair{QByteArray(UpdateChunkSize, 'x'), start + UpdateChunkSize};
    }) << 250000 << 0 << "the answer exceeds 49296 bytes";
    // With 1000 bytes announced, the request at 0 is capped at 1000 + 4096 = 5096 bytes.
    QTest::newRow("one piece over the size") << Pieces(content, 102400) << 1000 << 0 << "the answer exceeds 5096 bytes";
    QTest::newRow("StartPos skips ahead") << TChunkScript([](qint32 start) {
        return std::pair{QByteArray(MinUpdatePiece, 'x'), start + MinUpdatePiece + 100};
    }) << 250000 << 0 << "skips";
    // 250000 bytes in pieces of 1000 would need 250 round trips.
    QTest::newRow("splintered pieces") << Pieces(content, 1000) << 250000 << 0
                                       << "came in a piece of 1000 bytes (fewer than 4096)";
    QTest::newRow("pieces just under the floor")
        << Pieces(content, MinUpdatePiece - 1) << 250000 << 0 << "came in a piece of 4095 bytes";
    QTest::newRow("StartPos goes back") << TChunkScript([](qint32 start) {
        return std::pair{QByteArray(UpdateChunkSize, 'x'), start == 0 ? UpdateChunkSize : 1};
    }) << 250000 << 0 << "does not move on";
    QTest::newRow("exception answer") << TChunkScript([content](qint32 start) {
        // The second piece is answered with an exception instead of data, and its text must reach
        // the caller.
        if (start == 102400)
            throw EROException(QStringLiteral("File \"f.bin\" is not offered"));
        return std::pair{content.left(102400), qint32(102400)};
    }) << 250000 << 0 << "is not offered";
    // The second piece never comes in time.
    QTest::newRow("stall") << Pieces(content, 102400, 102400, 3000) << 250000 << 500 << "Timeout";
}

void TestUpdateDownload::piecesInFlightRefused()
{
    QFETCH(TChunkScript, chunk);
    QFETCH(int, announced);
    QFETCH(int, timeoutMs);
    QFETCH(QString, error);
    TUpdateTap tap(TUpdateTap::Scripted({.Size = announced, .Chunk = chunk}));
    TChunkClient client(tap.BaseUrl());
    // A timeout of 0 in the row keeps the channel's default.
    if (timeoutMs > 0) {
        client.Channel.SetSendTimeout(timeoutMs);
        client.Channel.SetReceiveTimeout(timeoutMs);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    QString caught;
    {
        TUpdateTarget target(path);
        try {
            StreamChunks(client.Message, client.Channel, QStringLiteral("f.bin"), MaxUpdateBytes(), announced,
                         [&target](QByteArrayView block) { target.Write(block); });
        } catch (const EUpdateError& e) {
            caught = e.Message();
        } catch (const EROTransportError& e) {
            // A timeout is turned into the fixed text "Timeout", so the stall row matches it
            // whatever message the transport gives.
            caught = e.Kind() == EROTransportError::TKind::Timeout ? QStringLiteral("Timeout") : e.Message();
        } catch (const EROException& e) {
            caught = e.Message();
        }
    }
    QVERIFY2(caught.contains(error), qPrintable(caught));
    // Nothing under the file's name, and no temporary file left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestUpdateDownload::chunkAnswerRead_data()
{
    QTest::addColumn<QByteArray>("answer");
    // `inPlace` says whether the fast reader accepts the answer, and `valid` whether the general
    // reader does.
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("valid");
    const QByteArray block = Pattern(3000);
    TROWireMessage m;
    m.Kind = TROMessageKind::Response;
    m.Library = QStringLiteral("UpdateLibrary");
    m.Service = QStringLiteral("UpdateService");
    m.Method = QStringLiteral("UpdateChunk");
    const TROJson bytes = TROJson::binary(std::vector<std::uint8_t>(block.begin(), block.end()));
    // Result first, then StartPos: the order the service writes, which is the only one the fast
    // reader takes.
    m.Params = TROJson::array({TROJson::array({"Result", bytes}), TROJson::array({"StartPos", 3000})});
    const QByteArray plain = EncodeWireMessage(m);
    QTest::newRow("as the service writes it") << plain << true << true;
    // Valid, but not the service's own form: read the general way.
    m.Params = TROJson::array({TROJson::array({"StartPos", 3000}), TROJson::array({"Result", bytes})});
    // The fast reader turns down the swapped order, but the general reader still decodes it.
    QTest::newRow("values in another order") << EncodeWireMessage(m) << false << true;
    QByteArray wide = plain;
    wide.chop(3); // StartPos 3000: 0x19 0x0B 0xB8, written again in eight bytes
    wide += QByteArray::fromHex("1B0000000000000BB8");
    // The fast reader accepts a number written in more bytes than it needs.
    QTest::newRow("a number in more bytes than needed") << wide << true << true;
    // Removing 100 bytes leaves an answer neither reader may accept.
    QTest::newRow("cut short") << plain.left(plain.size() - 100) << false << false;
    // One extra zero byte after a complete message is refused by both readers.
    QTest::newRow("trailing byte") << plain + '\0' << false << false;
    m.Method = QStringLiteral("UpdateSize");
    // The same values under the UpdateSize method name must not be read as a chunk answer.
    QTest::newRow("another method's answer") << EncodeWireMessage(m) << false << false;
}

void TestUpdateDownload::chunkAnswerRead()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, inPlace);
    QFETCH(bool, valid);
    TChunkAnswer quick;
    // Returns whether the fast form was recognised, and fills `quick` only when it was.
    QCOMPARE(ReadChunkAnswerInPlace(answer, quick), inPlace);
    if (inPlace) {
        // A view into the answer, nothing copied.
        QVERIFY(quick.Block.data() >= answer.constData() &&
                quick.Block.data() + quick.Block.size() <= answer.constData() + answer.size());
        // An empty Held means no separate copy of the data is kept alongside the view.
        QVERIFY(quick.Held.isEmpty());
    }
    TROBinMessage message;
    TROWinInetHTTPChannel channel;
    if (!valid) {
        // Invalid answers must throw EROMessageError and not return a partial result.
        QVERIFY_THROWS_EXCEPTION(EROMessageError, ReadChunkAnswer(message, channel, answer));
        return;
    }
    const TChunkAnswer read = ReadChunkAnswer(message, channel, answer);
    QVERIFY(read.Block == Pattern(3000));
    // StartPos comes out as 3000 whether it was written in three bytes or nine.
    QCOMPARE(read.StartPos, 3000);
}

// Runs the tests on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "tst_UpdateDownload.moc"
