/*
 * Serves a line-based JSON protocol on a local socket so that a test can read and drive the
 * launcher's widgets. Attach connects to the path named by an environment variable and hooks
 * readyRead to ReadCommands, which parses one line at a time and hands it to Run; Answer writes
 * each reply back as one compact line. Clicks and keys are posted through Later, so the reply
 * leaves before the input runs. A state request that carries "unlike" sets FPending, which halts
 * reading until CheckPendingState, polled by FWatch, sees a change or the deadline pass.
 */
#include "tests/e2e/LauncherAutomation.h"

#include "launcher/PictureControl.h"
#include "launcher/uLogo.h"
#include "launcher/uMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Attach reads the socket path from this variable, and StartLauncherAutomation prints it when the
// connection fails.
const char SocketSetting[] = "VELMORA_AUTOMATION_SOCKET";

// A reply with ok false and a reason; the driver's Act reads this as false and Call keeps the
// reason.
QJsonObject Failure(const QString& why)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
}

QJsonObject Done()
{
    return {{QStringLiteral("ok"), true}};
}

// What an operator sees of one window. Fields are reported by their length
// only: the PIN field's content stays in the program.
QJsonObject Describe(QWidget* window)
{
    // Visible labels with text come first, then all visible buttons, in findChildren order, all in
    // one list.
    QJsonArray texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            texts.append(label->text());
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible())
            texts.append(button->text());
    // Each visible line edit is reported only by the number of characters in its text.
    QJsonArray edits;
    for (const QLineEdit* edit : window->findChildren<QLineEdit*>())
        if (edit->isVisible())
            edits.append(int(edit->text().size()));
    // Null when no child has focus, and then reported as an empty class name.
    const QWidget* focus = window->focusWidget();
    return {{QStringLiteral("class"), QString::fromLatin1(window->metaObject()->className())},
            {QStringLiteral("title"), window->windowTitle()},
            {QStringLiteral("modal"), window->isModal()},
            {QStringLiteral("minimized"), window->isMinimized()},
            {QStringLiteral("texts"), texts},
            {QStringLiteral("edits"), edits},
            {QStringLiteral("focus"), focus ? QString::fromLatin1(focus->metaObject()->className()) : QString()}};
}

// The whole snapshot that CheckPendingState compares. The "main" block appears only when
// MainForm() returns a form, and any change in any field, including the notes text, counts as a
// change.
QJsonObject State()
{
    QJsonArray windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            windows.append(Describe(window));
    QJsonObject state{{QStringLiteral("windows"), windows}};
    if (const TMainForm* form = MainForm()) {
        QJsonArray pictures;
        // Hidden pictures are listed too. "shown" tests only the picture's own hidden flag, while
        // Run requires isVisible before it clicks.
        for (const TPictureControl* picture : form->findChildren<TPictureControl*>())
            pictures.append(QJsonObject{{QStringLiteral("name"), picture->accessibleName()},
                                        {QStringLiteral("shown"), !picture->isHidden()}});
        state.insert(QStringLiteral("main"), QJsonObject{{QStringLiteral("logined"), form->Screen().IsLogined()},
                                                         {QStringLiteral("notes"), form->Screen().Notes()},
                                                         {QStringLiteral("visible"), form->isVisible()},
                                                         {QStringLiteral("minimized"), form->isMinimized()},
                                                         {QStringLiteral("pictures"), pictures}});
    }
    return state;
}

// Returns the first visible top-level window whose class name matches exactly, or null, which Run
// turns into a failure.
QWidget* WindowOfClass(const QString& className)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && QString::fromLatin1(window->metaObject()->className()) == className)
            return window;
    return nullptr;
}

// Runs an input action once the answer is on its way.
template <typename T> void Later(T* target, std::function<void(T*)> action)
{
    // QPointer goes null if the widget is destroyed before the zero-delay timer fires, so the
    // action is skipped then.
    QTimer::singleShot(0, qApp, [target = QPointer<T>(target), action = std::move(action)] {
        if (target)
            action(target);
    });
}

} // namespace

TLauncherAutomation::TLauncherAutomation(QObject* parent) : QObject(parent) {}

// Returns false when the variable is empty or no connection is made within 10 s. In both cases
// neither FWatch nor the readyRead hook is set up.
bool TLauncherAutomation::Attach()
{
    const QString path = qEnvironmentVariable(SocketSetting);
    if (path.isEmpty())
        return false;
    FPeer = new QLocalSocket(this);
    FPeer->connectToServer(path);
    if (!FPeer->waitForConnected(10000))
        return false;
    FWatch = new QTimer(this);
    // The state is polled every 50 ms while a request is held.
    FWatch->setInterval(50);
    connect(FWatch, &QTimer::timeout, this, &TLauncherAutomation::CheckPendingState);
    connect(FPeer, &QLocalSocket::readyRead, this, &TLauncherAutomation::ReadCommands);
    return true;
}

// canReadLine takes only whole lines, so a partial line waits for the next readyRead.
void TLauncherAutomation::ReadCommands()
{
    // One request at a time: a held state request keeps the next line waiting.
    while (!FPending && FPeer->canReadLine()) {
        const QJsonDocument request = QJsonDocument::fromJson(FPeer->readLine());
        // A line that is not a JSON object gets a failure reply and reading goes on, so one bad
        // line does not stall the channel.
        if (!request.isObject()) {
            Answer(Failure(QStringLiteral("not a JSON object")));
            continue;
        }
        const QJsonObject command = request.object();
        // Only "state" with "unlike" is held; a plain state request goes through Run at once.
        if (command.value(QStringLiteral("cmd")).toString() == u"state" && command.contains(QStringLiteral("unlike"))) {
            FPending = true;
            FUnlike = command.value(QStringLiteral("unlike")).toObject();
            // A missing "wait" reads as 0, so the deadline has already expired and the first check
            // answers at once.
            FPendingDeadline.setRemainingTime(command.value(QStringLiteral("wait")).toInt());
            // Checks at once: if the state already differs, the reply goes out before the loop
            // reads any further.
            CheckPendingState();
            continue;
        }
        Answer(Run(command));
    }
}

// Holds while the state equals FUnlike and time remains. For example, wait 5000 with no change
// means about 100 polls at 50 ms, then the current state is sent.
void TLauncherAutomation::CheckPendingState()
{
    if (!FPending)
        return;
    const QJsonObject now = State();
    // The comparison is exact JSON equality, so a change in a single edit length is enough.
    if (now == FUnlike && !FPendingDeadline.hasExpired()) {
        FWatch->start();
        return;
    }
    FWatch->stop();
    // FPending must be cleared before the queued ReadCommands runs, or its loop would not start.
    FPending = false;
    Answer(now);
    // Lines that came in while the answer was held.
    QTimer::singleShot(0, this, &TLauncherAutomation::ReadCommands);
}

void TLauncherAutomation::Answer(const QJsonObject& answer)
{
    // Compact JSON has no newlines, so the added newline marks the end of the reply for the
    // driver's canReadLine.
    FPeer->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
    FPeer->flush();
}

// "state" and "picture" need no window; "press" and "type" first look up the window named by
// "window". An unknown verb is reported only after a window is found, so without one the missing
// window is reported instead.
QJsonObject TLauncherAutomation::Run(const QJsonObject& command)
{
    const QString verb = command.value(QStringLiteral("cmd")).toString();
    if (verb == u"state")
        return State();

    if (verb == u"picture") {
        const QString name = command.value(QStringLiteral("name")).toString();
        TMainForm* form = MainForm();
        // Without a main form the loop runs over an empty list, and the request fails with the
        // picture's name.
        for (TPictureControl* picture : form ? form->findChildren<TPictureControl*>() : QList<TPictureControl*>())
            if (picture->isVisible() && picture->accessibleName() == name) {
                Later<TPictureControl>(picture, [](TPictureControl* p) { QTest::mouseClick(p, Qt::LeftButton); });
                return Done();
            }
        return Failure(QStringLiteral("no visible picture ") + name);
    }

    QWidget* window = WindowOfClass(command.value(QStringLiteral("window")).toString());
    if (!window)
        return Failure(QStringLiteral("no visible window of that class"));
    if (verb == u"press") {
        const QString caption = command.value(QStringLiteral("button")).toString();
        // The caption is compared with its '&' marks removed, so "&OK" matches "OK", and the
        // button must be enabled as well as visible.
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->isEnabled() && QString(button->text()).remove(u'&') == caption) {
                Later<QAbstractButton>(button, [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); });
                return Done();
            }
        return Failure(QStringLiteral("no button ") + caption);
    }
    if (verb == u"type") {
        // The focus widget is taken when the request arrives, and the text is copied into the
        // lambda.
        QWidget* focus = window->focusWidget();
        if (!focus)
            return Failure(QStringLiteral("nothing has the focus"));
        Later<QWidget>(focus, [text = command.value(QStringLiteral("text")).toString()](QWidget* w) {
            QTest::keyClicks(w, text);
        });
        return Done();
    }
    return Failure(QStringLiteral("unknown command ") + verb);
}

// The object is a child of qApp; when Attach fails, the socket path goes to stderr and the process
// exits with status 3.
void StartLauncherAutomation()
{
    auto* automation = new TLauncherAutomation(qApp);
    if (!automation->Attach()) {
        std::fprintf(stderr, "automation: cannot connect to %s\n", qPrintable(qEnvironmentVariable(SocketSetting)));
        std::exit(3);
    }
}
