// The launcher screen on a real (offscreen) window: what it draws where, the
// scrolling of the notices, and its picture buttons.
#include "launcher/LogoCaptions.h"
#include "launcher/uLogo.h"
#include "platform/rtl/Exceptions.h"

#include <QPaintEvent>
#include <QScreen>
#include <QtTest>
#include <memory>

namespace {

// Pictures compare through the same conversions the screen's own went through.
QImage Picture(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage Resource(const QString& name)
{
    return Picture(QPixmap(QStringLiteral(":/") + name));
}

// True when every opaque pixel of the picture is on the screen at the place
// given: the parts with alpha blend with what lies beneath and are left out.
bool Shows(const QImage& screen, const QImage& picture, QPoint at)
{
    int opaque = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (qAlpha(pixel) != 255)
                continue;
            ++opaque;
            if (!screen.rect().contains(at + QPoint(x, y)) ||
                (screen.pixel(at + QPoint(x, y)) & 0xffffff) != (pixel & 0xffffff))
                return false;
        }
    return opaque > 0;
}

bool ShowsAny(const QImage& screen, const QStringList& names, QPoint at)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& name) { return Shows(screen, Resource(name), at); });
}

// The box around the notices' aqua lettering; nothing else on the screen is
// that colour.
QRect NotesInk(const QImage& screen)
{
    QRect box;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qRed(p) < 60 && qGreen(p) > 180 && qBlue(p) > 180)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Lines of lettering in the image: runs of rows with aqua separated by rows without.
int InkLines(const QImage& screen)
{
    int lines = 0;
    bool previous = false;
    for (int y = 0; y < screen.height(); ++y) {
        const bool ink = !NotesInk(screen.copy(0, y, screen.width(), 1)).isEmpty();
        lines += ink && !previous;
        previous = ink;
    }
    return lines;
}

QString Lines(int count, const QString& lineBreak = QStringLiteral("\r\n"))
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("第%1則公告").arg(i);
    return lines.join(lineBreak);
}

// Records the areas the window repaints, so a test can see what a timer did.
// Areas that fall due together arrive in one paint, so each is kept apart.
class TPaintLog : public QObject
{
public:
    explicit TPaintLog(QWidget* window) : FWindow(window) { window->installEventFilter(this); }
    ~TPaintLog() override { FWindow->removeEventFilter(this); }
    int Count(const std::function<bool(const QRect&)>& match) const
    {
        return int(std::count_if(FRects.begin(), FRects.end(), match));
    }
    void Clear() { FRects.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FWindow && event->type() == QEvent::Paint)
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                FRects << rect;
        return false;
    }

private:
    QWidget* FWindow;
    QList<QRect> FRects;
};

// A window of the given client size carrying the screen, shown offscreen.
struct TScreen
{
    QWidget Form;
    std::unique_ptr<TLogo> Logo;

    explicit TScreen(QSize client = {984, 661})
    {
        Form.resize(client);
        Logo = std::make_unique<TLogo>(&Form);
        Logo->SetIsLogined(false);
        Form.show();
        if (!QTest::qWaitForWindowExposed(&Form))
            qFatal("the window was never shown");
    }
    ~TScreen() { Logo.reset(); }
    QImage Grab() { return Form.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    // What the window really holds, scrolled pixels included, not a fresh paint.
    QImage OnScreen(const QRect& area)
    {
        return Form.screen()
            ->grabWindow(Form.winId(), area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    }
    // A move to where the pointer already is gets dropped, so the pointer
    // first visits the log-in button, whose moves the window never sees.
    void MoveMouse(QPoint at)
    {
        QTest::mouseMove(Logo->i05);
        QTest::mouseMove(&Form, at);
    }
};

const QRect NotesArea(89, 400, 892 - 89, 628 - 400);
const QStringList BannerFrames{QStringLiteral("ID_MB1"), QStringLiteral("ID_MB2"), QStringLiteral("ID_MB3"),
                               QStringLiteral("ID_MB4")};

bool IsBannerPaint(const QRect& rect)
{
    return rect.top() >= 200 && rect.bottom() < 300 && rect.height() > 1;
}

bool IsScrollStrip(const QRect& rect)
{
    return rect.height() == 1 && NotesArea.contains(rect);
}

} // namespace

class tst_uLogo : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    void bannerCentredOnOuterWidth();
    void notesLines_data();
    void notesLines();
    void scrolling_data();
    void scrolling();
    void scrollingMovesTheDrawnNotes();
    void loginState();
    void buttonPress_data();
    void buttonPress();
    void failingEventRestoresPicture_data();
    void failingEventRestoresPicture();
};

void tst_uLogo::geometry_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("notes");
    QTest::addColumn<QList<int>>("buttonX");
    QTest::addColumn<QPoint>("loginButton");
    QTest::addColumn<QPoint>("mascot");

    const QList<int> buttons{74, 244, 414, 584};
    QTest::newRow("984x661: two body rows")
        << QSize(984, 661) << QRect(44, 200, 896, 448) << QRect(QPoint(89, 400), QPoint(891, 627)) << buttons
        << QPoint(760, 240) << QPoint(756, 20);
    QTest::newRow("below 589 high: no body rows")
        << QSize(984, 560) << QRect(44, 200, 896, 320) << QRect(QPoint(89, 400), QPoint(891, 499)) << buttons
        << QPoint(760, 240) << QPoint(756, 20);
    // Truncating division: the row count goes negative only well below that.
    QTest::newRow("negative body rows") << QSize(984, 440) << QRect(44, 200, 896, 320)
                                        << QRect(QPoint(89, 400), QPoint(891, 435)) << buttons << QPoint(760, 240)
                                        << QPoint(756, 20);
    // 1200 wide: five top pieces a side, 24 pixels beside the frame.
    QTest::newRow("1200x700") << QSize(1200, 700) << QRect(24, 200, 1152, 448)
                              << QRect(QPoint(69, 400), QPoint(1127, 627)) << QList<int>{54, 224, 394, 564}
                              << QPoint(996, 240) << QPoint(972, 20);
    // An odd pixel of room goes to the right.
    QTest::newRow("985 wide") << QSize(985, 661) << QRect(44, 200, 896, 448) << QRect(QPoint(89, 400), QPoint(891, 627))
                              << buttons << QPoint(761, 240) << QPoint(757, 20);
}

void tst_uLogo::geometry()
{
    QFETCH(QSize, client);
    QFETCH(QRect, frame);
    QFETCH(QRect, notes);
    QFETCH(QList<int>, buttonX);
    QFETCH(QPoint, loginButton);
    QFETCH(QPoint, mascot);

    TScreen screen(client);
    screen.Logo->SetIsLogined(true);
    const QImage shot = screen.Grab();
    QVERIFY(Shows(shot, Resource(QStringLiteral("ID_01")), frame.topLeft()));
    if (frame.bottom() < client.height())
        QVERIFY(Shows(shot, Resource(QStringLiteral("ID_18")), frame.bottomRight() - QPoint(63, 63)));
    QVERIFY(Shows(shot, Resource(QStringLiteral("ID_NPC")), mascot));

    // Solid blocks overflow the notices box on the right and the thirty
    // lines overflow it at the bottom, so the lettering shows its edges.
    screen.Logo->SetNotes(QStringList(30, QString(71, u'\u2588')).join(u'\n'));
    const QRect ink = NotesInk(screen.Grab());
    QCOMPARE(ink.right(), notes.right());
    QCOMPARE(ink.bottom(), notes.bottom());
    QVERIFY2(ink.top() >= notes.top() && ink.top() < notes.top() + 8, qPrintable(QString::number(ink.top())));
    // The text starts 52 pixels in from the frame, 7 inside the notices box.
    QVERIFY2(ink.left() >= frame.left() + 52 && ink.left() < frame.left() + 56,
             qPrintable(QString::number(ink.left())));

    const TPictureControl* controls[] = {screen.Logo->i01, screen.Logo->i02, screen.Logo->i03, screen.Logo->i04};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(controls[i]->geometry(), QRect(buttonX[i], 310, 170, 60));
        QVERIFY(Shows(shot, Resource(QStringLiteral("ID_Z%1%2").arg(i).arg(1)), controls[i]->pos()));
    }
    QCOMPARE(screen.Logo->i05->geometry(), QRect(loginButton, QSize(170, 60)));
    QVERIFY(Shows(shot, Resource(QStringLiteral("ID_X11")), loginButton));
}

void tst_uLogo::bannerCentredOnOuterWidth()
{
    TScreen screen;
    // The banner is centred on the window's outer width, frame included.
    const int frameWidth = screen.Form.frameGeometry().width() - screen.Form.width();
    screen.Form.resize(1000 - frameWidth, 661);
    QTRY_VERIFY(ShowsAny(screen.Grab(), BannerFrames, QPoint(317, 210)));
}

void tst_uLogo::notesLines_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<int>("drawnLines");

    QTest::newRow("carriage return stays on the line") << QStringLiteral("AAA\rBBB") << 1;
    QTest::newRow("line feed breaks") << QStringLiteral("AAA\nBBB") << 2;
    QTest::newRow("CR LF breaks once") << QStringLiteral("AAA\r\nBBB") << 2;
    QTest::newRow("71 characters fit") << QString(71, u'W') << 1;
    QTest::newRow("72 characters wrap") << QString(72, u'W') << 2;
    QTest::newRow("three lines, 20 pixels apart") << QStringLiteral("A\nB\nC") << 3;
}

void tst_uLogo::notesLines()
{
    QFETCH(QString, notes);
    QFETCH(int, drawnLines);

    TScreen screen;
    screen.Logo->SetNotes(notes);
    QCOMPARE(screen.Logo->Notes(), notes);
    QCOMPARE(InkLines(screen.Grab()), drawnLines);
}

void tst_uLogo::scrolling_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<bool>("scrolls");

    const QPoint outside(20, 20);
    const QPoint inside(400, 500);
    QTest::newRow("12 lines, pointer outside") << Lines(12) << outside << true;
    QTest::newRow("12 lines, pointer on the notices") << Lines(12) << inside << false;
    QTest::newRow("12 lines, pointer on the notices' edge") << Lines(12) << QPoint(89, 500) << true;
    QTest::newRow("11 lines") << Lines(11) << outside << false;
    QTest::newRow("11 lines and a closing break") << Lines(11) + QStringLiteral("\r\n") << outside << false;
    QTest::newRow("12 lines split by carriage returns") << Lines(12, QStringLiteral("\r")) << outside << true;
    // The count is taken before wrapping.
    QTest::newRow("one very long line") << QString(71 * 20, u'W') << outside << false;
}

void tst_uLogo::scrolling()
{
    QFETCH(QString, notes);
    QFETCH(QPoint, pointer);
    QFETCH(bool, scrolls);

    TScreen screen;
    screen.Logo->SetNotes(notes);
    TPaintLog paints(&screen.Form);
    screen.MoveMouse(pointer);
    if (scrolls) {
        QTRY_VERIFY(paints.Count(IsScrollStrip) >= 3);
    } else {
        // The banner's repaints measure the time that has passed.
        QTRY_VERIFY(paints.Count(IsBannerPaint) >= 6);
        QCOMPARE(paints.Count(IsScrollStrip), 0);
    }
}

void tst_uLogo::scrollingMovesTheDrawnNotes()
{
    TScreen screen;
    screen.Logo->SetNotes(Lines(14));
    QTRY_VERIFY(!NotesInk(screen.OnScreen(NotesArea)).isEmpty());
    const QImage before = screen.OnScreen(NotesArea);
    TPaintLog paints(&screen.Form);
    screen.MoveMouse(QPoint(20, 20));
    QTRY_VERIFY_WITH_TIMEOUT(paints.Count(IsScrollStrip) >= 25, 20000);

    // The first move onto the notices stops them.
    screen.MoveMouse(QPoint(400, 500));
    paints.Clear();
    QTRY_VERIFY(paints.Count(IsBannerPaint) >= 6);
    QCOMPARE(paints.Count(IsScrollStrip), 0);

    // Moved pixels plus repainted strips must equal a fresh drawing at the
    // same offset: nothing smeared, nothing missing.
    const QImage scrolled = screen.OnScreen(NotesArea);
    QVERIFY(scrolled != before);
    QCOMPARE(scrolled, screen.Grab().copy(NotesArea));
}

void tst_uLogo::loginState()
{
    TScreen screen;
    TLogo& logo = *screen.Logo;
    for (const bool logined : {true, false}) {
        logo.SetIsLogined(logined);
        QCOMPARE(logo.IsLogined(), logined);
        for (const TPictureControl* control : {logo.i01, logo.i02, logo.i03, logo.i04})
            QCOMPARE(control->isVisible(), logined);
        QCOMPARE(Picture(logo.i05->pixmap()), Resource(logined ? QStringLiteral("ID_X11") : QStringLiteral("ID_X01")));
        QCOMPARE(logo.i05->accessibleName(), logined ? LogoCaptions::LogOut() : LogoCaptions::Login());
    }
    const TPictureControl* controls[] = {logo.i01, logo.i02, logo.i03, logo.i04};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(controls[i]->accessibleName(), LogoCaptions::SubSystem(i));
}

void tst_uLogo::buttonPress_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("logined");
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("pressedPicture");
    QTest::addColumn<QString>("normalPicture");

    QTest::newRow("button 1, left") << 1 << true << Qt::LeftButton << "1"
                                    << "ID_Z02"
                                    << "ID_Z01";
    QTest::newRow("button 2, right") << 2 << true << Qt::RightButton << "2"
                                     << "ID_Z12"
                                     << "ID_Z11";
    QTest::newRow("button 3, middle") << 3 << true << Qt::MiddleButton << "3"
                                      << "ID_Z22"
                                      << "ID_Z21";
    QTest::newRow("button 4, left") << 4 << true << Qt::LeftButton << "4"
                                    << "ID_Z32"
                                    << "ID_Z31";
    QTest::newRow("log in, right") << 5 << false << Qt::RightButton << "login"
                                   << "ID_X02"
                                   << "ID_X01";
    QTest::newRow("log out") << 5 << true << Qt::LeftButton << "logout"
                             << "ID_X12"
                             << "ID_X11";
}

// The event runs on the press (no release is sent), with the pressed picture
// up while it runs and the normal one back afterwards.
void tst_uLogo::buttonPress()
{
    QFETCH(int, button);
    QFETCH(bool, logined);
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(QString, event);
    QFETCH(QString, pressedPicture);
    QFETCH(QString, normalPicture);

    TScreen screen;
    TLogo& logo = *screen.Logo;
    logo.SetIsLogined(logined);
    TPictureControl* controls[] = {logo.i01, logo.i02, logo.i03, logo.i04, logo.i05};
    TPictureControl* control = controls[button - 1];
    QStringList raised;
    QImage shownDuring;
    const auto handler = [&](const QString& name) {
        return [&, name] {
            raised << name;
            shownDuring = Picture(control->pixmap());
        };
    };
    logo.OnButton1Click = handler(QStringLiteral("1"));
    logo.OnButton2Click = handler(QStringLiteral("2"));
    logo.OnButton3Click = handler(QStringLiteral("3"));
    logo.OnButton4Click = handler(QStringLiteral("4"));
    logo.OnLogin = handler(QStringLiteral("login"));
    logo.OnLogOut = handler(QStringLiteral("logout"));

    QTest::mousePress(control, mouseButton);
    QCOMPARE(raised, QStringList{event});
    QCOMPARE(shownDuring, Resource(pressedPicture));
    QCOMPARE(Picture(control->pixmap()), Resource(normalPicture));

    // With nothing connected a press does nothing but show the pictures.
    logo.OnButton1Click = logo.OnButton2Click = logo.OnButton3Click = logo.OnButton4Click = logo.OnLogin =
        logo.OnLogOut = nullptr;
    QTest::mousePress(control, mouseButton);
    QCOMPARE(Picture(control->pixmap()), Resource(normalPicture));
}

void tst_uLogo::failingEventRestoresPicture_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("normalPicture");

    QTest::newRow("sub-system button") << 3 << "ID_Z21";
    QTest::newRow("log-in button") << 5 << "ID_X01";
}

void tst_uLogo::failingEventRestoresPicture()
{
    QFETCH(int, button);
    QFETCH(QString, normalPicture);

    TScreen screen;
    TLogo& logo = *screen.Logo;
    logo.SetIsLogined(button != 5);
    const auto fail = [] { throw Exception(QStringLiteral("無法正常使用憑證管理工具")); };
    logo.OnButton3Click = fail;
    logo.OnLogin = fail;
    TPictureControl* control = button == 5 ? logo.i05 : logo.i03;

    QVERIFY_THROWS_EXCEPTION(Exception, QTest::mousePress(control, Qt::LeftButton));
    QCOMPARE(Picture(control->pixmap()), Resource(normalPicture));
    QCOMPARE(logo.IsLogined(), button != 5);
}

QTEST_MAIN(tst_uLogo)
#include "tst_uLogo.moc"
