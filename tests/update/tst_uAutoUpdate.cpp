// The windowed update client against a real velmora-server, watched through a
// tap that records every request: pieces and progress, the window's looks,
// what is sent, and that every failure keeps the old file and closes the window.
#include "tests/testsupport/ServerFixture.h"
#include "tests/testsupport/TestFiles.h"
#include "tests/update/UpdateTap.h"
#include "tools/signer/UpdateSigning.h"
#include "update/UpdateDownload.h"
#include "update/ui/uAutoUpdate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {

// Makes the same bytes every run. Because i / 997 is added, the values do not simply repeat every
// 256 bytes: i = 1000 gives 13000 + 1 = 13001, and 13001 & 0xff = 201.
QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + i / 997) & 0xff);
    return bytes;
}

// True only when the file opened and every byte was written.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Finds the progress window by its caption among the top-level widgets; nullptr means it is
// closed, which the tests check after each run.
QWidget* ProgressForm()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == TAutoUpdateProgress::FormCaption)
            return widget;
    return nullptr;
}

// Compares red, green and blue each within the tolerance; alpha is not compared.
bool Near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Captions of the top-level windows shown while it lives.
class TShownWindows : public QObject
{
public:
    // The filter lives exactly as long as this object, so it records only the windows shown in one
    // test, even those already closed when the test looks.
    TShownWindows() { qApp->installEventFilter(this); }
    ~TShownWindows() override { qApp->removeEventFilter(this); }
    QStringList Captions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            Captions << static_cast<QWidget*>(watched)->windowTitle();
        // Returning false passes every event on, so the windows behave as if nothing were
        // watching.
        return false;
    }
};

// What the progress window looked like during a download, seen from inside
// the event processing the client does once per piece.
struct TProgressWatch
{
    bool Seen = false;
    QSize FormSize;
    Qt::WindowFlags Flags;
    QColor FormColour;
    QPoint FormCentre;
    bool FixedSize = false;
    bool BarFillsForm = false;
    QString BarPlace;
    int BarMaximum = 0;
    bool TextVisible = false;
    int TextPoints = 0;
    bool WaitCursor = false;
    QList<int> Values;
    QImage Full; // the bar at its maximum

    // Must be called before the download starts: the zero-delay timer fires on the first turn of
    // event processing, which is inside the client's work. If the window is not yet shown then,
    // Seen stays false and nothing else is recorded.
    void Arm()
    {
        QTimer::singleShot(0, [this] {
            QWidget* form = ProgressForm();
            if (!form)
                return;
            Seen = true;
            FormSize = form->size();
            Flags = form->windowFlags();
            FormColour = form->palette().color(QPalette::Window);
            FormCentre = form->frameGeometry().center();
            // The form counts as fixed-size only when its minimum and maximum sizes are equal.
            FixedSize = form->minimumSize() == form->maximumSize();
            auto* bar = form->findChild<QProgressBar*>();
            if (!bar)
                return;
            // BarPlace is kept only to explain a failure of this comparison.
            BarFillsForm = bar->geometry() == form->rect();
            BarPlace = QStringLiteral("bar %1,%2 %3x%4 in %5x%6")
                           .arg(bar->x())
                           .arg(bar->y())
                           .arg(bar->width())
                           .arg(bar->height())
                           .arg(form->width())
                           .arg(form->height());
            BarMaximum = bar->maximum();
            TextVisible = bar->isTextVisible();
            TextPoints = bar->font().pointSize();
            // Reads the application's override cursor while the download is under way; the test
            // later checks that it has been removed.
            WaitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            // Using the bar as the context drops the connection when the bar goes away. Each value
            // is recorded in order, and the bar is grabbed as an image once it reaches its
            // maximum.
            QObject::connect(bar, &QProgressBar::valueChanged, bar, [this, bar](int value) {
                Values << value;
                if (value == bar->maximum())
                    Full = bar->grab().toImage();
            });
        });
    }
};

} // namespace

// Each test runs the client against the fixture through a tap, then checks the requests, the
// target file and that the window and cursor are gone.
class TestAutoUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void progressFollowsPieces_data();
    void progressFollowsPieces();
    void checkUpdateSendsLocalVersion_data();
    void checkUpdateSendsLocalVersion();
    void sizeZeroWritesNothing();
    void failureKeepsOldFile_data();
    void failureKeepsOldFile();
    void signedFileNamedAndNotOlder_data();
    void signedFileNamedAndNotOlder();
    void plainClientAsksNoSize();

private:
    TServerFixture FServer;
    // Replaced before every test, and the old temporary directory is removed with its files when
    // it is replaced.
    std::unique_ptr<QTemporaryDir> FDir;
};

void TestAutoUpdate::initTestCase()
{
    // Settings from the test's own environment would change the limits and the signature check, so
    // they are cleared before any test.
    qunsetenv("VELMORA_UPDATE_KEY");
    qunsetenv("VELMORA_UPDATE_MAX_BYTES");
    QVERIFY2(FServer.Start(), qPrintable(FServer.LastError()));
}

void TestAutoUpdate::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void TestAutoUpdate::progressFollowsPieces_data()
{
    // Pieces are 102400 bytes: 250000 bytes needs requests at 0, 102400 and 204800. The bar shows
    // the bytes received so far (102400, 204800, 250000) and then 0.
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<qint32>>("startPositions");
    QTest::addColumn<QList<int>>("barValues");
    QTest::newRow("three pieces") << 250000 << QList<qint32>{0, 102400, 204800}
                                  << QList<int>{102400, 204800, 250000, 0};
    QTest::newRow("StartPos 0 at once") << 1000 << QList<qint32>{0} << QList<int>{1000, 0};
}

void TestAutoUpdate::progressFollowsPieces()
{
    QFETCH(int, size);
    QFETCH(QList<qint32>, startPositions);
    QFETCH(QList<int>, barValues);
    const QByteArray content = Pattern(size);
    // AddUpdateFile gives an empty result on failure.
    QVERIFY(!FServer.AddUpdateFile(QStringLiteral("TAVOCAMCln.EXE"), content).isEmpty());
    TUpdateTap tap(TUpdateTap::PassTo(FServer.BaseUrl()));
    const QString target = FDir->filePath(QStringLiteral("TAVOCAMCln.EXE"));

    TProgressWatch watch;
    watch.Arm();
    TAutoUpdateProgress(tap.BaseUrl()).CheckUpdate(target);

    QVERIFY(ReadAll(target) == content);
    QList<TUpdateCall> calls = tap.Calls();
    // Two calls come before the pieces, the version check and the size, so the pieces begin at
    // index 2.
    QCOMPARE(calls.size(), 2 + startPositions.size());
    // Pieces in flight travel on separate connections, so the server may see
    // them in any order; each must be asked for once. The bar's order is
    // checked below.
    std::sort(calls.begin() + 2, calls.end(),
              [](const TUpdateCall& a, const TUpdateCall& b) { return a.StartPos < b.StartPos; });
    QCOMPARE(calls.at(0).Method, QStringLiteral("UpdateCheck"));
    QCOMPARE(calls.at(0).Version, QString()); // the file was missing
    QCOMPARE(calls.at(1).Method, QStringLiteral("UpdateSize"));
    for (qsizetype i = 0; i < startPositions.size(); ++i) {
        QCOMPARE(calls.at(2 + i).Method, QStringLiteral("UpdateChunk"));
        QCOMPARE(calls.at(2 + i).StartPos, startPositions.at(i));
        // Every piece asks for a full 102400 bytes, the last one too, although only 45200 remain.
        QCOMPARE(calls.at(2 + i).Count, 102400);
    }

    QVERIFY(watch.Seen);
    QCOMPARE(watch.Values, barValues);
    QCOMPARE(watch.BarMaximum, size);
    QVERIFY(watch.TextVisible);
    QCOMPARE(watch.TextPoints, 30);
    QVERIFY2(watch.BarFillsForm, qPrintable(watch.BarPlace));
    QVERIFY(watch.WaitCursor);
    QCOMPARE(watch.FormSize, QSize(400, 100));
    QVERIFY(watch.FixedSize);
    QCOMPARE(watch.FormColour, QColor(255, 251, 240));
    QVERIFY(watch.Flags & Qt::WindowStaysOnTopHint);
    QVERIFY(watch.Flags & Qt::CustomizeWindowHint);
    QVERIFY(!(watch.Flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                             Qt::WindowSystemMenuHint)));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
    // The form's centre may be at most 2 pixels (x plus y) from the centre of the primary screen.
    QVERIFY2((watch.FormCentre - screenCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("centre %1,%2 on a screen centred at %3,%4")
                            .arg(watch.FormCentre.x())
                            .arg(watch.FormCentre.y())
                            .arg(screenCentre.x())
                            .arg(screenCentre.y())));

    // Full: sky blue at the left, blue at the right, the percentage in red.
    const QImage& full = watch.Full;
    QVERIFY(!full.isNull());
    const int middle = full.height() / 2;
    // Samples sit one pixel in from the left and right edges and two down, and are compared within
    // a tolerance because of drawing differences.
    QVERIFY2(Near(full.pixelColor(1, 2), QColor(166, 202, 240), 30), qPrintable(full.pixelColor(1, 2).name()));
    QVERIFY2(Near(full.pixelColor(full.width() - 2, 2), QColor(0, 0, 255), 40),
             qPrintable(full.pixelColor(full.width() - 2, 2).name()));
    int red = 0;
    // Counts the strongly red pixels along the middle row (red above 200, green and blue below
    // 80), where the percentage text is drawn.
    for (int x = 0; x < full.width(); ++x) {
        const QColor c = full.pixelColor(x, middle);
        red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
    }
    QVERIFY2(red > 0, "no percentage text in red across the bar");

    // Everything is put away.
    QCOMPARE(ProgressForm(), nullptr);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestAutoUpdate::checkUpdateSendsLocalVersion_data()
{
    QTest::addColumn<QString>("localCopy");
    QTest::addColumn<QString>("versionSent");
    QTest::addColumn<bool>("downloaded");
    // The server offers velmora-server's file (1.0.0.0) under the client's name.
    QTest::newRow("same version") << BinPath(QStringLiteral("velmora-server")) << "1.0.0.0" << false;
    QTest::newRow("older version") << QStringLiteral(VELMORA_UPDATE_PROBE) << "0.9.0.0" << true;
}

void TestAutoUpdate::checkUpdateSendsLocalVersion()
{
    QFETCH(QString, localCopy);
    QFETCH(QString, versionSent);
    QFETCH(bool, downloaded);
    // Gives the path of the copy in the update folder, which the target is compared with after a
    // download.
    const QString offered = FServer.CopyToUpdateDir(BinPath(QStringLiteral("velmora-server")), "TAVOCDMCln.EXE");
    QVERIFY2(!offered.isEmpty(), qPrintable(FServer.LastError()));
    const QString target = FDir->filePath(QStringLiteral("TAVOCDMCln.EXE"));
    QVERIFY(QFile::copy(localCopy, target));
    TUpdateTap tap(TUpdateTap::PassTo(FServer.BaseUrl()));
    TShownWindows shown;

    UpdateFromServer(tap.BaseUrl(), target);

    QCOMPARE(tap.Calls().first().Method, QStringLiteral("UpdateCheck"));
    QCOMPARE(tap.Calls().first().FileName, QStringLiteral("TAVOCDMCln.EXE"));
    QCOMPARE(tap.Calls().first().Version, versionSent);
    // A download shows as any request after the check, and it must go together with the progress
    // window appearing.
    QCOMPARE(tap.Calls().size() > 1, downloaded);
    QCOMPARE(shown.Captions.contains(TAutoUpdateProgress::FormCaption), downloaded);
    QVERIFY(ReadAll(target) == ReadAll(downloaded ? offered : localCopy));
}

// A zero size ends the run after the size call: no piece is asked for, the old file stays, and the
// window still opens and closes.
void TestAutoUpdate::sizeZeroWritesNothing()
{
    QVERIFY(!FServer.AddUpdateFile(QStringLiteral("TAVOCBMCln.EXE"), QByteArray()).isEmpty());
    const QString target = FDir->filePath(QStringLiteral("TAVOCBMCln.EXE"));
    QVERIFY(WriteAll(target, "old client"));
    TUpdateTap tap(TUpdateTap::PassTo(FServer.BaseUrl()));
    TShownWindows shown;

    TAutoUpdateProgress(tap.BaseUrl()).CheckUpdate(target);

    QCOMPARE(tap.Methods(),
             (QStringList{QStringLiteral("UpdateCheck TAVOCBMCln.EXE"), QStringLiteral("UpdateSize TAVOCBMCln.EXE")}));
    QCOMPARE(ReadAll(target), QByteArray("old client"));
    QVERIFY(shown.Captions.contains(TAutoUpdateProgress::FormCaption));
    QCOMPARE(ProgressForm(), nullptr);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestAutoUpdate::failureKeepsOldFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("server fails in the middle") << "second piece fails";
    QTest::newRow("more than the announced size") << "oversized";
    // The server's file is cut short between two pieces: the download ends
    // early, with StartPos 0, and must not be taken for the whole file.
    QTest::newRow("file cut short during the download") << "cut short";
    QTest::newRow("announced size above the setting") << "over the setting";
    QTest::newRow("signature does not hold") << "bad signature";
    QTest::newRow("file cannot be written") << "folder in its place";
}

void TestAutoUpdate::failureKeepsOldFile()
{
    QFETCH(QString, failure);
    const QString name = QStringLiteral("TAVOSafeCln.exe");
    const QByteArray content = Pattern(250000);
    QVERIFY(!FServer.AddUpdateFile(name, content).isEmpty());
    // 64 bytes of 'x' as the signature file; in the "bad signature" row a newly generated key is
    // set, and these bytes cannot hold under it.
    QVERIFY(!FServer.AddUpdateFile(name + QStringLiteral(".sig"), QByteArray(64, 'x')).isEmpty());
    const QString target = FDir->filePath(name);
    const bool folderInPlace = failure == u"folder in its place";
    // A directory at the target's path makes the write fail.
    QVERIFY(folderInPlace ? QDir().mkpath(target) : WriteAll(target, "old client"));

    TUpdateTap::THandler handler = TUpdateTap::PassTo(FServer.BaseUrl());
    if (failure == u"second piece fails")
        handler = [pass = handler](const TUpdateCall& call, const QByteArray& request) {
            // The second piece gets an empty reply, while the other pieces go to the server.
            return call.StartPos == 102400 ? QByteArray() : pass(call, request);
        };
    else if (failure == u"cut short")
        handler = [pass = handler, this, name, content](const TUpdateCall& call, const QByteArray& request) {
            // When the second piece is asked for, the server's file is cut to 150000 bytes, a
            // length between the piece starts 102400 and 204800.
            if (call.StartPos == 102400)
                WriteAll(QDir(FServer.UpdateDir()).filePath(name), content.left(150000));
            return pass(call, request);
        };
    else if (failure == u"oversized")
        handler = TUpdateTap::Scripted({.Size = 1000, .Chunk = [](qint32) {
                                            // Every piece brings 102400 bytes, far above the 1000
                                            // announced by the size call.
                                            return std::pair{QByteArray(102400, 'x'), 0};
                                        }});
    TUpdateTap tap(handler);
    const QByteArray key = failure == u"bad signature" ? TUpdateSigningKey::Generate().PublicKeyHex().toLatin1() : "";
    qputenv("VELMORA_UPDATE_KEY", key);
    // The real file is larger than a download may be: the service's size does not lift the bound.
    if (failure == u"over the setting")
        qputenv("VELMORA_UPDATE_MAX_BYTES", "200000");
    // Clears the settings when the test leaves, even through a failed check, so later tests start
    // without them.
    const auto clearSettings = qScopeGuard([] {
        qunsetenv("VELMORA_UPDATE_KEY");
        qunsetenv("VELMORA_UPDATE_MAX_BYTES");
    });

    // Every failure row must end in an exception out of UpdateFile.
    QVERIFY_THROWS_EXCEPTION(std::exception, TAutoUpdateProgress(tap.BaseUrl()).UpdateFile(target));

    if (folderInPlace)
        QVERIFY(QFileInfo(target).isDir());
    else
        QCOMPARE(ReadAll(target), QByteArray("old client"));
    // Only the target's own name may remain in the folder: no part-written or temporary file is
    // left behind.
    QCOMPARE(QDir(FDir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
    QCOMPARE(ProgressForm(), nullptr);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestAutoUpdate::signedFileNamedAndNotOlder_data()
{
    QTest::addColumn<QString>("installed"); // empty: none
    QTest::addColumn<QString>("offered");   // empty: a file without a version
    QTest::addColumn<QString>("signedAs");
    QTest::addColumn<bool>("accepted");
    const QString v090 = QStringLiteral(VELMORA_UPDATE_PROBE);
    const QString v100 = BinPath(QStringLiteral("velmora-server"));
    const QString name = QStringLiteral("TAVOCAMCln.EXE");
    QTest::newRow("newer over older") << v090 << v100 << name << true;
    QTest::newRow("the same version again") << v100 << v100 << name << true;
    QTest::newRow("none installed") << QString() << v090 << name << true;
    // The signed updater, with its signature, served as the client.
    QTest::newRow("signed for another name") << v090 << v100 << ExternalUpdaterName << false;
    // An old signed release served again.
    QTest::newRow("older over newer") << v100 << v090 << name << false;
    QTest::newRow("no version over a version") << v100 << QString() << name << false;
}

void TestAutoUpdate::signedFileNamedAndNotOlder()
{
    QFETCH(QString, installed);
    QFETCH(QString, offered);
    QFETCH(QString, signedAs);
    QFETCH(bool, accepted);
    const QString name = QStringLiteral("TAVOCAMCln.EXE");
    // With no offered binary, 5000 pattern bytes stand as a file with no version.
    const QByteArray content = offered.isEmpty() ? Pattern(5000) : ReadAll(offered);
    const TUpdateSigningKey key = TUpdateSigningKey::Generate();
    QVERIFY(!FServer.AddUpdateFile(name, content).isEmpty());
    // The signature is made over the signedAs name with the bytes, so the same bytes signed under
    // another name must be refused.
    QVERIFY(!FServer.AddUpdateFile(name + QStringLiteral(".sig"), key.SignContent(signedAs, content)).isEmpty());
    const QString target = FDir->filePath(name);
    const QByteArray before = installed.isEmpty() ? QByteArray() : ReadAll(installed);
    if (!installed.isEmpty())
        QVERIFY(WriteAll(target, before));
    qputenv("VELMORA_UPDATE_KEY", key.PublicKeyHex().toLatin1());
    const auto clearKey = qScopeGuard([] { qunsetenv("VELMORA_UPDATE_KEY"); });

    if (accepted) {
        TAutoUpdateProgress(FServer.BaseUrl()).UpdateFile(target);
        QVERIFY(ReadAll(target) == content);
    } else {
        QVERIFY_THROWS_EXCEPTION(EUpdateError, TAutoUpdateProgress(FServer.BaseUrl()).UpdateFile(target));
        QVERIFY(ReadAll(target) == before);
        // With no file installed beforehand, a refused update must not create one.
        QCOMPARE(QFileInfo::exists(target), !installed.isEmpty());
    }
    QCOMPARE(ProgressForm(), nullptr);
}

// The plain client sends neither check nor size: 250000 bytes come as three piece requests
// (102400, 102400, 45200) and no window is shown.
void TestAutoUpdate::plainClientAsksNoSize()
{
    const QByteArray content = Pattern(250000);
    QVERIFY(!FServer.AddUpdateFile(QStringLiteral("HiSecure.dll"), content).isEmpty());
    TUpdateTap tap(TUpdateTap::PassTo(FServer.BaseUrl()));
    TShownWindows shown;
    const QString target = FDir->filePath(QStringLiteral("HiSecure.dll"));

    TAutoUpdate(tap.BaseUrl()).UpdateFile(target);

    QCOMPARE(tap.Methods(), QStringList(3, QStringLiteral("UpdateChunk HiSecure.dll")));
    QVERIFY(ReadAll(target) == content);
    QVERIFY(shown.Captions.isEmpty());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(TestAutoUpdate)
#include "tst_uAutoUpdate.moc"
