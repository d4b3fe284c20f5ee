#include "launcher/uLogo.h"

#include "launcher/LogoCaptions.h"
#include "platform/rtl/Exceptions.h"
#include "util/uStr.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>

// The pictures are compiled into this static library; the registration must
// be called by name or the linker drops it.
static void InitLogoPictures()
{
    Q_INIT_RESOURCE(LogoPictures);
}

namespace {

constexpr int NotesWidth = 71;
constexpr int NotesLineHeight = 20;
// Notices of more lines than this (before wrapping) scroll.
constexpr int NotesScrollLines = 11;
const QColor NotesColour(0, 255, 255);

QPixmap LoadPicture(const QString& name)
{
    QPixmap picture;
    if (!picture.load(QStringLiteral(":/") + name))
        throw Exception(QStringLiteral("無法載入圖片資源: ") + name);
    return picture;
}

// Lines as a string list counts them: CR, LF and CR LF each end one, and a
// break at the very end starts no further line.
int CountLines(const QString& text)
{
    int breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        if (text[i] == u'\r' || text[i] == u'\n')
            ++breaks;
    }
    if (text.isEmpty())
        return 0;
    const QChar last = text.back();
    return breaks + ((last == u'\r' || last == u'\n') ? 0 : 1);
}

QStringList SplitLines(const QString& wrapped)
{
    if (wrapped.isEmpty())
        return {};
    QStringList lines = wrapped.split(u'\n');
    if (wrapped.endsWith(u'\n'))
        lines.removeLast();
    return lines;
}

} // namespace

TLogo::TLogo(QWidget* AForm) : f(AForm)
{
    InitLogoPictures();
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = LoadPicture(QStringLiteral("ID_%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    mTile = LoadPicture(QStringLiteral("ID_TILE"));
    mTitle = LoadPicture(QStringLiteral("ID_TITLE"));
    m0 = LoadPicture(QStringLiteral("ID_NPC"));
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = LoadPicture(QStringLiteral("ID_MB%1").arg(i + 1));
    x01 = LoadPicture(QStringLiteral("ID_X01"));
    x02 = LoadPicture(QStringLiteral("ID_X02"));
    x11 = LoadPicture(QStringLiteral("ID_X11"));
    x12 = LoadPicture(QStringLiteral("ID_X12"));
    for (size_t i = 0; i < zNormal.size(); ++i) {
        zNormal[i] = LoadPicture(QStringLiteral("ID_Z%1%2").arg(i).arg(1));
        zPressed[i] = LoadPicture(QStringLiteral("ID_Z%1%2").arg(i).arg(2));
    }

    // Hover moves over the window switch the scrolling, so they must arrive.
    FFormTracked = f->hasMouseTracking();
    f->setMouseTracking(true);
    f->installEventFilter(this);

    t1.setInterval(100);
    connect(&t1, &QTimer::timeout, this, &TLogo::AnimationTick);
    t1.start();
    t2.setInterval(150);
    connect(&t2, &QTimer::timeout, this, &TLogo::ScrollTick);

    std::array<TPictureControl**, 4> subSystems{&i01, &i02, &i03, &i04};
    for (size_t i = 0; i < subSystems.size(); ++i) {
        auto* control = new TPictureControl(f);
        control->SetPicture(zNormal[i]);
        control->setAccessibleName(LogoCaptions::SubSystem(int(i)));
        connect(control, &TPictureControl::MouseDown, this, [this, i] { SubSystemDown(int(i)); });
        *subSystems[i] = control;
    }
    i05 = new TPictureControl(f);
    ShowLoginPicture(false);
    connect(i05, &TPictureControl::MouseDown, this, &TLogo::LoginDown);
    // Placed now as well, for a window that is already shown and will see no
    // further resize.
    FormResize();
}

TLogo::~TLogo()
{
    t1.stop();
    t2.stop();
    if (!f)
        return;
    f->removeEventFilter(this);
    f->setMouseTracking(FFormTracked);
    for (TPictureControl* control : {i01, i02, i03, i04, i05})
        delete control;
}

void TLogo::SetIsLogined(bool value)
{
    FIsLogined = value;
    ShowLoginPicture(false);
    for (TPictureControl* control : {i01, i02, i03, i04})
        control->setVisible(value);
}

void TLogo::SetNotes(const QString& value)
{
    FNotes = value;
    fLineCount = CountLines(FNotes);
    FNoteLines = SplitLines(WrapText(FNotes, NotesWidth));
    f->update();
}

bool TLogo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == f) {
        switch (event->type()) {
        case QEvent::Paint:
            FormPaint(*static_cast<QPaintEvent*>(event));
            return true;
        case QEvent::Resize:
            FormResize();
            break;
        case QEvent::MouseMove:
            FormMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The frame is centred across the client area: the room beside it is split
// evenly, an odd pixel going to the right.
void TLogo::Layout()
{
    const int CW = f->width();
    const int CH = f->height();
    const int piece = b[1].width();
    nLX = ((CW - b[2].width() - b[4].width() - 10) % (2 * piece)) / 2 + 5;
    nNX = (CW - 8 * piece - 10) / (2 * piece);
    nLY = 200;
    nNY = (CH - nLY - 5 * b[1].height() - 5) / b[1].height();
    nX1Notes = nLX + 45;
    nX2Notes = (2 * nNX + 8) * b[1].height() + nLX - 48;
    nY1Notes = nLY + 200;
    nY2Notes = (nNY + 4) * b[1].height() + nLY + 44;
}

void TLogo::FormResize()
{
    Layout();
    // Hidden buttons keep their places, so the four never shift.
    i01->move(nLX + 30, nLY + 110);
    i02->move(i01->x() + i01->width(), nLY + 110);
    i03->move(i02->x() + i02->width(), nLY + 110);
    i04->move(i03->x() + i03->width(), nLY + 110);
    i05->move(f->width() - i05->width() - nLX - 10, nLY + 40);
    f->update();
}

void TLogo::FormPaint(const QPaintEvent& event)
{
    const int CW = f->width();
    const int CH = f->height();
    const QRect dirty = event.rect();
    QPainter canvas(f);
    // The one-pixel strip the scrolling notices uncover lies on the opaque
    // inner panel, so it is repainted without the tiles.
    if (dirty.height() - 1 > 0)
        canvas.drawTiledPixmap(QRect(0, 0, CW, CH), mTile);
    canvas.drawPixmap(0, 40, mTitle);

    int x = nLX;
    int y = nLY;
    const auto run = [&](const QPixmap& picture, int count) {
        for (int i = 0; i < count; ++i) {
            canvas.drawPixmap(x, y, picture);
            x += picture.width();
        }
    };
    const auto row = [&](int left, int fill, int right) {
        run(b[left - 1], 1);
        run(b[fill - 1], 2 * nNX + 6);
        run(b[right - 1], 1);
        x = nLX;
        y += b[0].height();
    };
    run(b[0], 1);
    run(b[1], nNX);
    run(b[2], 1);
    run(b[3], 4);
    run(b[4], 1);
    run(b[1], nNX);
    run(b[5], 1);
    x = nLX;
    y += b[0].height();
    row(7, 8, 9);
    row(7, 8, 9);
    row(10, 11, 12);
    for (int i = 0; i < nNY; ++i)
        row(13, 14, 15);
    row(16, 17, 18);

    canvas.drawPixmap(CW - 2 * b[1].width() - 100, 20, m0);
    // Unlike a canvas outside the paint cycle, a widget only takes drawing
    // here: the notices and the banner frame the timers chose are drawn on
    // every pass, over the parts they cover.
    DrawNotes(canvas, dirty);
    if (FBannerShown >= 0)
        canvas.drawPixmap(BannerRect().topLeft(), m[size_t(FBannerShown)]);
}

void TLogo::DrawNotes(QPainter& canvas, const QRect& dirty)
{
    QFont font = f->font();
    font.setPointSize(16);
    canvas.setFont(font);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(NotesColour);
    canvas.setClipRect(NotesRect(), Qt::IntersectClip);
    const QFontMetrics metrics(font);

    int y = nY1Notes - findex;
    if (findex > NotesLineHeight * FNoteLines.size()) {
        findex = 0;
        FNotesRestarted = true;
    }
    for (const QString& line : std::as_const(FNoteLines)) {
        if (y >= nY2Notes)
            break;
        if (y + metrics.height() > dirty.top() && y <= dirty.bottom())
            canvas.drawText(nLX + 52, y + metrics.ascent(), line);
        y += NotesLineHeight;
    }
    canvas.setClipping(false);
}

void TLogo::FormMouseMove(QPoint position)
{
    const bool inside =
        nX1Notes < position.x() && position.x() < nX2Notes && nY1Notes < position.y() && position.y() < nY2Notes;
    if (!inside && fLineCount > NotesScrollLines) {
        if (!t2.isActive())
            t2.start();
    } else {
        t2.stop();
    }
}

// From the start the frames run 2, 3, 4, pause, 4, 3, 2, 1, pause, then 1 to 4
// and back: a cycle of ten ticks.
void TLogo::AnimationTick()
{
    if (ImageIndex == -1)
        Delta = 1;
    else if (ImageIndex == 4)
        Delta = -1;
    ImageIndex += Delta;
    if (ImageIndex >= 0 && ImageIndex <= 3) {
        FBannerShown = ImageIndex;
        f->update(BannerRect());
    }
}

// Moves the notices up one pixel; the window repaints only the strip this
// uncovers, unless the text has just started again from the top.
void TLogo::ScrollTick()
{
    const QRect notes = NotesRect();
    if (FNotesRestarted) {
        FNotesRestarted = false;
        f->update(notes);
    } else {
        f->scroll(0, -1, notes);
    }
    ++findex;
}

void TLogo::RaiseEvent(const std::function<void()>& event)
{
    FEventRunning = true;
    const auto done = qScopeGuard([this] { FEventRunning = false; });
    if (event)
        event();
}

void TLogo::SubSystemDown(int index)
{
    if (FEventRunning || FInputHeld)
        return;
    const std::array<TPictureControl*, 4> controls{i01, i02, i03, i04};
    const std::array<std::function<void()>*, 4> events{&OnButton1Click, &OnButton2Click, &OnButton3Click,
                                                       &OnButton4Click};
    TPictureControl* control = controls[size_t(index)];
    control->SetPicture(zPressed[size_t(index)]);
    // Shown now: the event may block the screen for the whole client start.
    control->repaint();
    const auto restore = qScopeGuard([&] { control->SetPicture(zNormal[size_t(index)]); });
    RaiseEvent(*events[size_t(index)]);
}

// The picture follows the login state the event leaves behind, also when the
// event fails, so the button never stays pressed after an error.
void TLogo::LoginDown()
{
    if (FEventRunning || FInputHeld)
        return;
    const auto restore = qScopeGuard([this] { ShowLoginPicture(false); });
    ShowLoginPicture(true);
    i05->repaint();
    RaiseEvent(FIsLogined ? OnLogOut : OnLogin);
}

void TLogo::ShowLoginPicture(bool pressed)
{
    if (FIsLogined)
        i05->SetPicture(pressed ? x12 : x11);
    else
        i05->SetPicture(pressed ? x02 : x01);
    i05->setAccessibleName(FIsLogined ? LogoCaptions::LogOut() : LogoCaptions::Login());
}

QRect TLogo::NotesRect() const
{
    return QRect(QPoint(nX1Notes, nY1Notes), QPoint(nX2Notes - 1, nY2Notes - 1));
}

// Centred on the window's outer width, frame included, as the banner always was.
QRect TLogo::BannerRect() const
{
    const QPixmap& frame = m[0];
    return QRect((f->frameGeometry().width() - frame.width()) / 2, nLY + 10, frame.width(), frame.height());
}
