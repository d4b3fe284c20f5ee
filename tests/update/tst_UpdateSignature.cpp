// The Ed25519 check under the update signatures, whichever backend the build
// has (OpenSSL here, libsodium in the Windows build): the same table of keys,
// messages and signatures must give the same answers in both builds.
#include "update/Ed25519Verify.h"
#include "update/UpdateSignature.h"

#include <QTest>

namespace {

// RFC 8032, section 7.1, tests 1 to 3: public key, message, signature.
const QByteArray Key1 = QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
// Each signature is 64 bytes, written as two 32-byte hex halves that the compiler joins into one
// literal; the first half is R and the second S, which the rows flipping byte 5 and byte 40 rely
// on.
const QByteArray Sig1 = QByteArray::fromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
                                            "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
const QByteArray Key2 = QByteArray::fromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
const QByteArray Sig2 = QByteArray::fromHex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
                                            "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
const QByteArray Key3 = QByteArray::fromHex("fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025");
const QByteArray Sig3 = QByteArray::fromHex("6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
                                            "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a");
// Test 1's signature with L added to its S half: the same point equation, but
// not the canonical encoding, which a check must refuse (malleability).
const QByteArray Sig1PlusL = QByteArray::fromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
                                                 "4c8c7872aa064e049dbb3013fbf29380d25bf5f0595bbe24655141438e7a101b");
// Test 1's key over UpdateSignedMessage("UpdateCln.exe", SHA-512 of "更新程式"),
// made with the openssl command line (pkeyutl -sign -rawin).
const QByteArray UpdateSig = QByteArray::fromHex("8899fb5fedadd01e8621debc09d138153451a58f9491131f447e2cde89312b66"
                                                 "3a629845e9e90376df17283cbe9963924756bbf57b5cc73f29c04795a000e70a");
// The first format: the same key over "velmora-update-file", NUL, the name,
// NUL and the file's own bytes, a bare 64-byte file.
const QByteArray OldUpdateSig = QByteArray::fromHex("94a4f9ae38e2907e42a195504d68e955bad40b89b9260a790307f067bccb8f46"
                                                    "f15bcfc23784a17aa07382b927e9d231eb982a3ed3881eef6f3e94d0c6ab920b");

// Takes the array by value, so the shared constant is left as it was, and toggles only the lowest
// bit of one byte; for example 0x72 becomes 0x73. The index must lie inside the array.
QByteArray Flipped(QByteArray bytes, int at)
{
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

} // namespace

// Each data-driven slot is paired by name with its _data slot, so QTest runs the check once per
// row the data slot adds.
class TestUpdateSignature : public QObject
{
    Q_OBJECT
private slots:
    void ed25519_data();
    void ed25519();
    void updateFile_data();
    void updateFile();
    void signatureFileForm();
};

// The first three rows must verify; every later row changes one thing in a valid triple and must
// fail. For example, "another key" keeps test 3's message and signature but gives test 2's key.
void TestUpdateSignature::ed25519_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<bool>("valid");
    // One- and two-byte messages, so that a single changed or added byte makes a different
    // message.
    const QByteArray m2 = QByteArray::fromHex("72");
    const QByteArray m3 = QByteArray::fromHex("af82");
    QTest::newRow("RFC 8032 test 1 (empty message)") << Key1 << QByteArray() << Sig1 << true;
    QTest::newRow("RFC 8032 test 2") << Key2 << m2 << Sig2 << true;
    QTest::newRow("RFC 8032 test 3") << Key3 << m3 << Sig3 << true;
    QTest::newRow("message changed") << Key3 << QByteArray::fromHex("af83") << Sig3 << false;
    // One zero byte appended: the check has to cover the whole message, with no stop at a trailing
    // zero.
    QTest::newRow("message longer") << Key2 << QByteArray::fromHex("7200") << Sig2 << false;
    // Byte 5 lies in R (bytes 0 to 31) and byte 40 in S (bytes 32 to 63), so each half is shown to
    // count.
    QTest::newRow("R half changed") << Key2 << m2 << Flipped(Sig2, 5) << false;
    QTest::newRow("S half changed") << Key2 << m2 << Flipped(Sig2, 40) << false;
    QTest::newRow("another key") << Key2 << m3 << Sig3 << false;
    QTest::newRow("key changed") << Flipped(Key3, 0) << m3 << Sig3 << false;
    QTest::newRow("S not canonical (S + L)") << Key1 << QByteArray() << Sig1PlusL << false;
    // The length rows: 63- and 65-byte signatures, a 31-byte key and an empty key must all give
    // false.
    QTest::newRow("signature cut short") << Key3 << m3 << Sig3.left(63) << false;
    QTest::newRow("signature too long") << Key3 << m3 << Sig3 + '\0' << false;
    QTest::newRow("key cut short") << Key3.left(31) << m3 << Sig3 << false;
    QTest::newRow("no key") << QByteArray() << m3 << Sig3 << false;
}

// The same call serves both backends, so these rows pin one answer per case whichever library the
// build links.
void TestUpdateSignature::ed25519()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, signature);
    QFETCH(bool, valid);
    QCOMPARE(VerifyEd25519(key, message, signature), valid);
}

// Each row puts a name, the file bytes and a whole signature file, header and all, to the check,
// with test 1's key.
void TestUpdateSignature::updateFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("signatureFile");
    QTest::addColumn<bool>("valid");
    const QString name = QStringLiteral("UpdateCln.exe");
    // Four CJK characters of three UTF-8 bytes each make 12 bytes; chopped(1) below leaves 11, a
    // broken last character.
    const QByteArray content = QStringLiteral("更新程式").toUtf8();
    const QByteArray file = UpdateSignatureFile(UpdateSig);
    QTest::newRow("signed name and bytes") << name << content << file << true;
    QTest::newRow("another name") << QStringLiteral("TAVOLoginCln.exe") << content << file << false;
    // The name is compared case by case, so a change of case alone makes a different signed
    // message.
    QTest::newRow("name case differs") << QStringLiteral("updatecln.exe") << content << file << false;
    QTest::newRow("bytes cut short") << name << content.chopped(1) << file << false;
    QTest::newRow("bytes changed") << name << QStringLiteral("更新程序").toUtf8() << file << false;
    QTest::newRow("no magic (bare signature)") << name << content << UpdateSig << false;
    // The header is the 14 bytes "velmora-sig-2\n"; index 12 is the '2', which the flip turns into
    // '3'.
    QTest::newRow("magic changed") << name << content << Flipped(file, 12) << false;
    QTest::newRow("byte after the signature") << name << content << file + '\0' << false;
    // The first format signed other bytes, so a signature in it fails under the current message
    // whether it is bare or given the header.
    QTest::newRow("first format") << name << content << OldUpdateSig << false;
    QTest::newRow("first format with the magic") << name << content << UpdateSignatureFile(OldUpdateSig) << false;
}

// The content goes in only as its digest from UpdateContentDigest, and that digest is what gets
// checked against the signature.
void TestUpdateSignature::updateFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, signatureFile);
    QFETCH(bool, valid);
    QCOMPARE(VerifyUpdateSignature(Key1, name, UpdateContentDigest(content), signatureFile), valid);
}

// The header is only prepended: stripping it gives back the same 64 bytes, and a bare 64-byte file
// counts as the first format while a file with the header does not.
void TestUpdateSignature::signatureFileForm()
{
    QCOMPARE(UpdateSignatureFile(UpdateSig), QByteArray("velmora-sig-2\n") + UpdateSig);
    QCOMPARE(UpdateSignatureFromFile(UpdateSignatureFile(UpdateSig)), UpdateSig);
    QVERIFY(IsOldUpdateSignatureFile(OldUpdateSig));
    QVERIFY(!IsOldUpdateSignatureFile(UpdateSignatureFile(UpdateSig)));
}

QTEST_GUILESS_MAIN(TestUpdateSignature)
#include "tst_UpdateSignature.moc"
