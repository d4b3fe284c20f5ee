// The main window against a real server on a loopback port: notices, the
// login state and session identifier, rights to buttons, the client start and
// the errors that reach the default report. The card login is replaced by a
// login straight through the window's own login proxy, so every call still
// goes to the server on the window's message.
#include "contracts/RegisterContracts.h"
#include "contracts/ServerAddress.h"
#include "launcher/LogoCaptions.h"
#include "launcher/uLogo.h"
#include "launcher/uMain.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "tests/testsupport/BreakingRelay.h"
#include "tests/testsupport/ServerFixture.h"
#include "update/ui/uAutoUpdate.h"

#include <QMessageBox>
#include <QPaintEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QtTest>
#include <memory>

namespace {

const QString Card = QStringLiteral("A123456789");
const QString Holder = QStringLiteral("王小明");
const QString SafeClient = QStringLiteral("TAVOSafeCln.exe");

QImage Picture(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts the window's paints, and those that reach into a watched area. Put on
// after the screen's own filter, so it sees every paint first.
class TPaintWatch : public QObject
{
public:
    TPaintWatch(QWidget* window, QRect area) : FArea(area) { window->installEventFilter(this); }
    int Paints = 0;
    int AreaPaints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            AreaPaints += static_cast<QPaintEvent*>(event)->region().intersects(FArea);
        }
        return false;
    }

private:
    QRect FArea;
};

} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outerSize_data();
    void outerSize();
    void windowAtStart();
    void serverDownAtStart();
    void timerRefreshesNotes();
    void equalNotesDoNotRepaint();
    void refreshFailure_data();
    void refreshFailure();
    void rightsToButtons_data();
    void rightsToButtons();
    void sessionIdentifiers();
    void runClient_data();
    void runClient();
    void runClientWithRealUpdate_data();
    void runClientWithRealUpdate();
    void screenEventErrorsReachReport_data();
    void screenEventErrorsReachReport();
    void inputWhileScreenEventRuns_data();
    void inputWhileScreenEventRuns();
    void inputWhileClientComesUp();
    void logOut_data();
    void logOut();
    void failedLogOutRetried();
    void closingLogsOut();
    void startFailureIsReported();

private:
    TMainFormParts Parts();
    std::unique_ptr<TMainForm> NewForm() { return NewForm(Parts()); }
    std::unique_ptr<TMainForm> NewForm(TMainFormParts parts);
    bool AddUser(const QString& rights);
    QStringList ServerSessions();
    void LogIn(TMainForm& form);
    QString ClientFolderFile(const QString& name) const { return FClientFolder->filePath(name); }
    QStringList ClientArguments() const;

    TContractsRegistration FContracts;
    std::unique_ptr<TServerFixture> FServer;
    QStringList FReports;
    // The login stand-in's card and the error it raises when set.
    QString FCard = Card;
    QString FLoginError;
    // What the update stand-in was asked for, and the error it raises when set.
    QStringList FUpdates;
    QString FUpdateError;
    QPointer<QObject> FWatch;
    TMainForm* FWatchOwner = nullptr;
    QString FWatchUrl;
    std::unique_ptr<QTemporaryDir> FClientFolder;
    QString FSavedFolder;
};

TMainFormParts TestMainForm::Parts()
{
    TMainFormParts parts;
    // What the card login ends in, minus the card: the record goes to the window.
    parts.LoginWithCard = [this] {
        if (!FLoginError.isEmpty())
            throw Exception(FLoginError);
        MainForm()->UserInfo.reset();
        return MainForm()->ls->LoginByCDC(FCard, Holder, MainForm()->UserInfo);
    };
    parts.UpdateFromServer = [this](const QString& base, const QString& file) {
        FUpdates << base + u' ' + file;
        if (!FUpdateError.isEmpty())
            throw Exception(FUpdateError);
    };
    parts.NewVersionSupport = [this](TMainForm* owner, const QString& url) {
        FWatch = new QObject(owner);
        FWatchOwner = owner;
        FWatchUrl = url;
    };
    return parts;
}

std::unique_ptr<TMainForm> TestMainForm::NewForm(TMainFormParts parts)
{
    qputenv("VELMORA_SERVER_URL", FServer->BaseUrl().toUtf8());
    return std::make_unique<TMainForm>(std::move(parts));
}

bool TestMainForm::AddUser(const QString& rights)
{
    return FServer->AddUser(Card, Holder, rights);
}

// The client ids of the server's open login sessions.
QStringList TestMainForm::ServerSessions()
{
    QStringList ids;
    const QString listing = FServer->Admin(QStringLiteral("sessions"), {});
    for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts))
        ids << line.section(u'\t', 0, 0);
    return ids;
}

void TestMainForm::LogIn(TMainForm& form)
{
    form.DoLogin();
    QVERIFY(form.Screen().IsLogined());
}

QStringList TestMainForm::ClientArguments() const
{
    QFile file(ClientFolderFile(QStringLiteral("client.args")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(u'\0'));
    arguments.removeLast();
    return arguments;
}

void TestMainForm::initTestCase()
{
    SetExceptionHandler([this](const QString& message) { FReports << message; });
}

void TestMainForm::init()
{
    FServer = std::make_unique<TServerFixture>();
    QVERIFY2(FServer->Start(), qPrintable(FServer->LastError()));
    FReports.clear();
    FCard = Card;
    FLoginError.clear();
    FUpdates.clear();
    FUpdateError.clear();
    FWatchOwner = nullptr;
    FWatchUrl.clear();
    // The program folder is the working directory: clients are found there.
    FClientFolder = std::make_unique<QTemporaryDir>();
    FSavedFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FClientFolder->path()));
}

void TestMainForm::cleanup()
{
    QDir::setCurrent(FSavedFolder);
    FClientFolder.reset();
    FServer.reset();
    QVERIFY2(!MainForm(), "a main window outlived its test");
}

void TestMainForm::outerSize_data()
{
    QTest::addColumn<QSize>("workArea");
    QTest::addColumn<QSize>("size");
    QTest::newRow("large screen") << QSize(1920, 1040) << QSize(1000, 700);
    QTest::newRow("small screen") << QSize(1024, 728) << QSize(984, 688);
    QTest::newRow("just at the limits") << QSize(1040, 740) << QSize(1000, 700);
    QTest::newRow("one pixel below") << QSize(1039, 739) << QSize(999, 699);
}

void TestMainForm::outerSize()
{
    QFETCH(QSize, workArea);
    QFETCH(QSize, size);
    QCOMPARE(MainFormSize(workArea), size);
}

// Built: caption, font, size from this screen's work area, centred, the login
// channel on the login endpoint, the version watch as the window's child, the
// notices fetched and the screen logged out.
void TestMainForm::windowAtStart()
{
    QVERIFY(FServer->SetNotes(QStringLiteral("今日公告\r\n第二行")));
    auto form = NewForm();
    QCOMPARE(MainForm(), form.get());
    QCOMPARE(form->windowTitle(), QStringLiteral("Velmora"));
    QCOMPARE(form->font().family(), QStringLiteral("細明體"));
    QCOMPARE(form->font().pixelSize(), 16);
    QCOMPARE(form->LoginChannel.TargetURL(), LoginEndpoint(FServer->BaseUrl()));
    QCOMPARE(form->LoginChannel.UserAgent(), QLatin1String(DefaultChannelUserAgent));
    QCOMPARE(FWatchOwner, form.get());
    QVERIFY(FWatch && FWatch->parent() == form.get());
    QCOMPARE(FWatchUrl, LoginEndpoint(FServer->BaseUrl()));
    QCOMPARE(form->NoteTimer.interval(), 600000);
    QVERIFY(form->NoteTimer.isActive());
    QCOMPARE(form->Screen().Notes(), QStringLiteral("今日公告\r\n第二行"));
    QVERIFY(!form->Screen().IsLogined());

    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QScreen* screen = form->screen();
    QCOMPARE(form->frameGeometry().size(), MainFormSize(screen->availableGeometry().size()));
    QVERIFY(qAbs(form->frameGeometry().center().x() - screen->geometry().center().x()) <= 1);
    QVERIFY(qAbs(form->frameGeometry().center().y() - screen->geometry().center().y()) <= 1);
    for (const TPictureControl* button :
         {form->Screen().i01, form->Screen().i02, form->Screen().i03, form->Screen().i04})
        QVERIFY(!button->isVisible());
    QVERIFY(form->Screen().i05->isVisible());
    QCOMPARE(form->Screen().i05->accessibleName(), LogoCaptions::Login());
}

void TestMainForm::serverDownAtStart()
{
    FServer->Stop();
    auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(form->Screen().Notes().isEmpty());
    QVERIFY(!form->Screen().IsLogined());
    QVERIFY(!form->Screen().i01->isVisible());
    QVERIFY(FReports.isEmpty());
}

void TestMainForm::timerRefreshesNotes()
{
    QVERIFY(FServer->SetNotes(QStringLiteral("舊公告")));
    auto form = NewForm();
    QCOMPARE(form->Screen().Notes(), QStringLiteral("舊公告"));
    QVERIFY(FServer->SetNotes(QStringLiteral("新公告")));
    // The ten minutes made short: the tick is what fetches.
    form->NoteTimer.setInterval(10);
    QTRY_COMPARE(form->Screen().Notes(), QStringLiteral("新公告"));
}

// The banner animation repaints its own strip every few ticks; a notices
// change would ride along with the next such paint. So after a refresh, the
// next paint tells whether the notices were marked for repainting.
void TestMainForm::equalNotesDoNotRepaint()
{
    QVERIFY(FServer->SetNotes(QStringLiteral("公告")));
    auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Inside the notices on any window at least 589 pixels high.
    TPaintWatch watch(form.get(), QRect(150, 410, 40, 20));
    QVERIFY(QTest::qWaitFor([&] { return watch.Paints > 0; }));

    const auto refreshAndWaitForPaint = [&] {
        watch.AreaPaints = 0;
        const int seen = watch.Paints;
        form->RefreshNotes();
        return QTest::qWaitFor([&] { return watch.Paints > seen; });
    };
    QVERIFY(refreshAndWaitForPaint());
    QCOMPARE(watch.AreaPaints, 0);

    QVERIFY(FServer->SetNotes(QStringLiteral("新的公告")));
    QVERIFY(refreshAndWaitForPaint());
    QVERIFY(watch.AreaPaints > 0);
    QCOMPARE(form->Screen().Notes(), QStringLiteral("新的公告"));
}

void TestMainForm::refreshFailure_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("loggedInAfter");
    QTest::newRow("logged in, server stopped") << true << "stop" << false;
    QTest::newRow("logged in, session ended by the server") << true << "remove user" << false;
    QTest::newRow("logged out, server stopped") << false << "stop" << false;
}

// Silent either way: no report, no message box; the notices keep their text.
void TestMainForm::refreshFailure()
{
    QFETCH(bool, loggedIn);
    QFETCH(QString, failure);
    QFETCH(bool, loggedInAfter);
    QVERIFY(AddUser(QStringLiteral("Safe=1,CAM=1,CDM=1,CBM=1")));
    QVERIFY(FServer->SetNotes(QStringLiteral("公告")));
    auto form = NewForm();
    if (loggedIn)
        LogIn(*form);
    const TGUID session = form->LoginMessage.ClientID();

    if (failure == u"stop")
        FServer->Stop();
    else
        QVERIFY(FServer->RemoveUser(Card));
    form->NoteTimerTimer();

    QCOMPARE(form->Screen().IsLogined(), loggedInAfter);
    QCOMPARE(form->Screen().i05->accessibleName(), LogoCaptions::Login());
    for (const TPictureControl* button :
         {form->Screen().i01, form->Screen().i02, form->Screen().i03, form->Screen().i04})
        QVERIFY(button->isHidden());
    QCOMPARE(form->Screen().Notes(), QStringLiteral("公告"));
    QVERIFY(form->LoginMessage.ClientID() == session);
    QVERIFY(FReports.isEmpty());
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMessageBox*>(window));
}

void TestMainForm::rightsToButtons_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QList<bool>>("shown");
    QTest::newRow("none") << "" << QList<bool>{false, false, false, false};
    QTest::newRow("Safe 0 with SafeIB 2") << "Safe=0,SafeIB=2" << QList<bool>{true, false, false, false};
    QTest::newRow("SafeFC alone") << "SafeFC=1" << QList<bool>{true, false, false, false};
    QTest::newRow("safety rights cancel out") << "Safe=-1,SafeMap=1" << QList<bool>{false, false, false, false};
    QTest::newRow("safety sum wraps to negative")
        << "Safe=2147483647,SafeGV=1" << QList<bool>{false, false, false, false};
    QTest::newRow("safety sum wraps back to positive")
        << "Safe=2147483647,SafeIB=2147483647,SafeMap=2147483647,SafeGV=2147483647,SafeFC=5"
        << QList<bool>{true, false, false, false};
    QTest::newRow("CAM -1") << "CAM=-1" << QList<bool>{false, false, false, false};
    QTest::newRow("CDM opens 3, CBM opens 4") << "CDM=1,CBM=2" << QList<bool>{false, false, true, true};
    QTest::newRow("1 and 4 only") << "SafeIB=1,CBM=1" << QList<bool>{true, false, false, true};
    QTest::newRow("CEM opens nothing") << "CEM=9" << QList<bool>{false, false, false, false};
    QTest::newRow("all") << "Safe=1,CAM=1,CDM=1,CBM=1" << QList<bool>{true, true, true, true};
}

void TestMainForm::rightsToButtons()
{
    QFETCH(QString, rights);
    QFETCH(QList<bool>, shown);
    QVERIFY(AddUser(rights));
    auto form = NewForm();
    form->show();
    LogIn(*form);
    QCOMPARE(form->Screen().i05->accessibleName(), LogoCaptions::LogOut());
    const QList<bool> visible{form->Screen().i01->isVisible(), form->Screen().i02->isVisible(),
                              form->Screen().i03->isVisible(), form->Screen().i04->isVisible()};
    QCOMPARE(visible, shown);
    // The places stay put whatever is hidden.
    QCOMPARE(form->Screen().i04->x() - form->Screen().i01->x(), 3 * 170);
}

// A new identifier at every login, kept by a log-out; the server's session and
// the client's command line carry the latest.
void TestMainForm::sessionIdentifiers()
{
    QVERIFY(AddUser(QStringLiteral("Safe=1")));
    QVERIFY(QFile::copy(QStringLiteral(VELMORA_CLIENT_RECORD), ClientFolderFile(SafeClient)));
    auto form = NewForm();
    const TGUID atStart = form->LoginMessage.ClientID();

    FCard = QStringLiteral("Z999999999");
    form->DoLogin();
    QVERIFY(!form->Screen().IsLogined());
    const TGUID refused = form->LoginMessage.ClientID();
    QVERIFY(refused != atStart);

    FCard = Card;
    LogIn(*form);
    const TGUID first = form->LoginMessage.ClientID();
    QVERIFY(first != refused);
    QCOMPARE(ServerSessions(), QStringList{GUIDToString(first)});
    form->DoLogOut();
    QVERIFY(form->LoginMessage.ClientID() == first);
    QVERIFY(ServerSessions().isEmpty());
    QVERIFY(form->UserInfo); // a log-out keeps the record

    LogIn(*form);
    const TGUID second = form->LoginMessage.ClientID();
    QVERIFY(second != first);
    QCOMPARE(ServerSessions(), QStringList{GUIDToString(second)});

    form->RunClient(SafeClient);
    QTRY_COMPARE_WITH_TIMEOUT(ClientArguments(), QStringList{GUIDToString(second)}, 10000);
}

void TestMainForm::runClient_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("updateError");
    QTest::addColumn<bool>("started");
    QTest::newRow("started") << true << "" << true;
    QTest::newRow("program missing: silent") << false << "" << false;
    QTest::newRow("update fails") << true << "無法更新系統" << false;
}

void TestMainForm::runClient()
{
    QFETCH(bool, present);
    QFETCH(QString, updateError);
    QFETCH(bool, started);
    if (present)
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_CLIENT_RECORD), ClientFolderFile(SafeClient)));
    FUpdateError = updateError;
    auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    if (updateError.isEmpty()) {
        form->RunClient(SafeClient);
    } else {
        try {
            form->RunClient(SafeClient);
            QFAIL("the update error was swallowed");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), updateError);
        }
    }
    QCOMPARE(FUpdates, QStringList{FServer->BaseUrl() + u' ' + SafeClient});
    // A started client has half a second before the window steps aside.
    QVERIFY(!form->isMinimized());
    QCOMPARE(form->Screen().InputHeld(), started);
    if (started)
        QTRY_VERIFY(form->isMinimized());
    QVERIFY(!form->Screen().InputHeld());
    if (started)
        QTRY_COMPARE_WITH_TIMEOUT(ClientArguments(), QStringList{GUIDToString(form->LoginMessage.ClientID())}, 10000);
    else
        QVERIFY(!QFile::exists(ClientFolderFile(QStringLiteral("client.args"))));
    QVERIFY(FReports.isEmpty());
}

void TestMainForm::runClientWithRealUpdate_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::newRow("fetched, then started") << true;
    QTest::newRow("update fails: the old copy is not started") << false;
}

// The update client the launcher ships with, fetching the client from the
// server's update folder. A bare name would be fetched into the program
// folder, which for this test is the build's: the client is named with the
// test's own folder instead.
void TestMainForm::runClientWithRealUpdate()
{
    QFETCH(bool, serverUp);
    QVERIFY(!FServer->CopyToUpdateDir(QStringLiteral(VELMORA_CLIENT_RECORD), SafeClient).isEmpty());
    if (!serverUp)
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_CLIENT_RECORD), ClientFolderFile(SafeClient)));
    TMainFormParts parts = Parts();
    parts.UpdateFromServer = UpdateFromServer;
    auto form = NewForm(std::move(parts));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    if (!serverUp)
        FServer->Stop();

    bool raised = false;
    try {
        form->RunClient(ClientFolderFile(SafeClient));
    } catch (const Exception&) {
        raised = true;
    }
    QCOMPARE(raised, !serverUp);
    if (serverUp)
        QTRY_VERIFY(form->isMinimized());
    else
        QVERIFY(!form->isMinimized());
    if (serverUp)
        QTRY_COMPARE_WITH_TIMEOUT(ClientArguments(), QStringList{GUIDToString(form->LoginMessage.ClientID())}, 10000);
    else
        QVERIFY(!QFile::exists(ClientFolderFile(QStringLiteral("client.args"))));
}

void TestMainForm::screenEventErrorsReachReport_data()
{
    QTest::addColumn<int>("button"); // 1 to 4, 5 the log-in button
    QTest::addColumn<QString>("client");
    QTest::newRow("log-in: card library fails") << 5 << "";
    QTest::newRow("button 1: update fails") << 1 << "TAVOSafeCln.exe";
    QTest::newRow("button 2: update fails") << 2 << "TAVOCAMCln.EXE";
    QTest::newRow("button 3: update fails") << 3 << "TAVOCDMCln.EXE";
    QTest::newRow("button 4: update fails") << 4 << "TAVOCBMCln.EXE";
}

// Pressing the screen's buttons reaches the window; an error that leaves the
// login or the update is reported once, after the button's picture is back,
// and changes nothing else.
void TestMainForm::screenEventErrorsReachReport()
{
    QFETCH(int, button);
    QFETCH(QString, client);
    QVERIFY(AddUser(QStringLiteral("Safe=1,CAM=1,CDM=1,CBM=1")));
    const QString message = QStringLiteral("無法正常使用憑證管理工具");
    auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    if (button != 5)
        LogIn(*form);
    FLoginError = FUpdateError = message;
    const TGUID before = form->LoginMessage.ClientID();

    const std::array<TPictureControl*, 5> controls{form->Screen().i01, form->Screen().i02, form->Screen().i03,
                                                   form->Screen().i04, form->Screen().i05};
    TPictureControl* pressed = controls[size_t(button - 1)];
    const QImage normal = Picture(pressed->pixmap());
    bool normalWhenReported = false;
    const TExceptionHandler recorder = SetExceptionHandler([&](const QString& text) {
        FReports << text;
        normalWhenReported = Picture(pressed->pixmap()) == normal;
    });
    const auto restore = qScopeGuard([&] { SetExceptionHandler(recorder); });
    QTest::mousePress(pressed, Qt::RightButton);

    QTRY_COMPARE(FReports, QStringList{message});
    QVERIFY(normalWhenReported);
    QCOMPARE(form->Screen().IsLogined(), button != 5);
    QVERIFY(!form->isMinimized());
    if (button == 5) {
        QVERIFY(FUpdates.isEmpty());
        QVERIFY(form->LoginMessage.ClientID() != before);
    } else {
        QCOMPARE(FUpdates, QStringList{FServer->BaseUrl() + u' ' + client});
        QVERIFY(form->LoginMessage.ClientID() == before);
    }
}

void TestMainForm::inputWhileScreenEventRuns_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<int>("first");        // the button pressed first: 1 (client 1) or 5 (log-in/log-out)
    QTest::addColumn<bool>("doubleClick"); // else 登入/登出 is pressed while the first press's download runs
    QTest::newRow("double-click on a client button") << true << 1 << true;
    QTest::newRow("second 登入 during a login") << false << 5 << false;
    QTest::newRow("登出 during a client update") << true << 1 << false;
}

// The login's card-library download and the client update let pending events
// through; a press that arrives then is not acted on, and a double-click is
// one press. Timers still run: one of them delivers the second press here.
void TestMainForm::inputWhileScreenEventRuns()
{
    QFETCH(bool, loggedIn);
    QFETCH(int, first);
    QFETCH(bool, doubleClick);
    QVERIFY(AddUser(QStringLiteral("Safe=1")));
    const QString library = QStringLiteral("HiSecure.dll");
    QVERIFY(!FServer->CopyToUpdateDir(QStringLiteral(VELMORA_CLIENT_RECORD), SafeClient).isEmpty());
    QVERIFY(!FServer->CopyToUpdateDir(QStringLiteral(VELMORA_CLIENT_RECORD), library).isEmpty());
    int logins = 0;
    TMainFormParts parts = Parts();
    parts.LoginWithCard = [&] {
        ++logins;
        QFile::remove(ClientFolderFile(library));
        // A full path: a bare name would be stored in the test programs' folder and outlive the run.
        UpdateFromServer(FServer->BaseUrl(), ClientFolderFile(library)); // shows its progress and lets events through
        MainForm()->UserInfo.reset();
        return MainForm()->ls->LoginByCDC(FCard, Holder, MainForm()->UserInfo);
    };
    parts.UpdateFromServer = [this](const QString& base, const QString& file) {
        FUpdates << base + u' ' + file;
        UpdateFromServer(base, ClientFolderFile(file));
    };
    auto form = NewForm(std::move(parts));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    if (loggedIn)
        LogIn(*form);
    logins = 0;

    TPictureControl* pressed = first == 1 ? form->Screen().i01 : form->Screen().i05;
    bool secondPress = false;
    if (doubleClick) {
        // Through the window, as the system delivers it: press, release, press, release.
        QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {},
                           pressed->mapTo(form.get(), pressed->rect().center()));
    } else {
        QTimer::singleShot(0, form.get(), [&] {
            QTest::mousePress(form->Screen().i05, Qt::LeftButton);
            secondPress = true;
        });
        QTest::mousePress(pressed, Qt::LeftButton);
        QVERIFY2(secondPress, "the second press did not come while the first one ran");
    }

    const QString session = GUIDToString(form->LoginMessage.ClientID());
    QVERIFY(form->Screen().IsLogined());
    QCOMPARE(ServerSessions(), QStringList{session});
    QCOMPARE(logins, loggedIn ? 0 : 1);
    if (first == 1) {
        QCOMPARE(FUpdates, QStringList{FServer->BaseUrl() + u' ' + SafeClient});
        QTRY_COMPARE_WITH_TIMEOUT(ClientArguments(), QStringList{session}, 10000);
    }
    QVERIFY(FReports.isEmpty());
}

// The half second a started client gets before the window minimises does not
// block the window, and a press that comes then is not acted on. (A blocking
// wait would hold it in the queue and act on it once the wait ended: here, a
// log-out.) The press comes from a timer started before the client, whose turn
// falls inside the wait whatever the start takes.
void TestMainForm::inputWhileClientComesUp()
{
    QVERIFY(AddUser(QStringLiteral("Safe=1")));
    QVERIFY(QFile::copy(QStringLiteral(VELMORA_CLIENT_RECORD), ClientFolderFile(SafeClient)));
    bool pressed = false;
    bool pressedDuringWait = false;
    TMainFormParts parts = Parts();
    parts.UpdateFromServer = [&](const QString& base, const QString& file) {
        FUpdates << base + u' ' + file;
        QTimer::singleShot(100, MainForm(), [&] {
            pressedDuringWait = !MainForm()->isMinimized();
            QTest::mousePress(MainForm()->Screen().i05, Qt::LeftButton);
            pressed = true;
        });
    };
    auto form = NewForm(std::move(parts));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    LogIn(*form);
    const QString session = GUIDToString(form->LoginMessage.ClientID());

    QTest::mousePress(form->Screen().i01, Qt::LeftButton);
    QTRY_VERIFY(pressed);
    QTRY_VERIFY(form->isMinimized());
    QVERIFY2(form->Screen().IsLogined(), "the press on 登出 was acted on");
    QVERIFY(pressedDuringWait);
    QCOMPARE(ServerSessions(), QStringList{session});
    QTRY_COMPARE_WITH_TIMEOUT(ClientArguments(), QStringList{session}, 10000);
    QCOMPARE(FUpdates, QStringList{FServer->BaseUrl() + u' ' + SafeClient});
    QVERIFY(FReports.isEmpty());
}

void TestMainForm::logOut_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::newRow("server told") << true;
    QTest::newRow("server gone: error dropped") << false;
}

void TestMainForm::logOut()
{
    QFETCH(bool, serverUp);
    QVERIFY(AddUser(QStringLiteral("Safe=1,CAM=1")));
    auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    LogIn(*form);
    const TGUID session = form->LoginMessage.ClientID();
    if (!serverUp)
        FServer->Stop();

    QTest::mousePress(form->Screen().i05, Qt::LeftButton);

    QVERIFY(!form->Screen().IsLogined());
    QVERIFY(form->Screen().i01->isHidden() && form->Screen().i02->isHidden());
    QCOMPARE(form->Screen().i05->accessibleName(), LogoCaptions::Login());
    QVERIFY(form->LoginMessage.ClientID() == session);
    QVERIFY(form->UserInfo);
    QVERIFY(FReports.isEmpty());
    if (serverUp)
        QVERIFY(ServerSessions().isEmpty());
}

// The log-out call breaks on the kept-alive connection of the login (the
// connection lost in the middle of the answer): once more on a fresh one, so
// the session ends on the server, with a warning in the log.
void TestMainForm::failedLogOutRetried()
{
    QVERIFY(AddUser(QStringLiteral("Safe=1")));
    TBreakingRelay relay(quint16(FServer->Port()));
    auto form = NewForm();
    form->LoginChannel.SetTargetURL(LoginEndpoint(QStringLiteral("http://127.0.0.1:%1").arg(relay.Port())));
    LogIn(*form);
    QCOMPARE(ServerSessions().size(), 1);
    relay.BreakNext("LogOut");

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^log-out call failed \\(attempt 1 of 2\\): .+")));
    form->DoLogOut();

    QCOMPARE(relay.Broken(), 1);
    QVERIFY(!form->Screen().IsLogined());
    QCOMPARE(ServerSessions(), QStringList());
    QVERIFY(FReports.isEmpty());
}

// Closing logs out at the server first; the watch goes with the window.
void TestMainForm::closingLogsOut()
{
    QVERIFY(AddUser(QStringLiteral("Safe=1")));
    auto form = NewForm();
    LogIn(*form);
    QCOMPARE(ServerSessions().size(), 1);
    QVERIFY(FWatch);
    form.reset();
    QVERIFY(ServerSessions().isEmpty());
    QVERIFY(!FWatch);
    QVERIFY(!MainForm());
}

// The real program's main block with a step of the window's construction
// failing: the default report shows the error and the exit status says so.
void TestMainForm::startFailureIsReported()
{
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess launcher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    launcher.setProcessEnvironment(environment);
    launcher.start(QStringLiteral(VELMORA_START_FAILURE), {});
    QVERIFY(launcher.waitForFinished(30000));
    const QString output = QString::fromUtf8(launcher.readAllStandardOutput());
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launcher.exitCode(), 1);
    QCOMPARE(output, QStringLiteral("reported: 版本檢查無法啟動\n"));
}

QTEST_MAIN(TestMainForm)
#include "tst_uMain.moc"
