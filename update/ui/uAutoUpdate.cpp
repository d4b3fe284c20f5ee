#include "update/ui/uAutoUpdate.h"

#include "contracts/ServerAddress.h"
#include "platform/os/Process.h"
#include "toolkit/uDialog.h"
#include "toolkit/uLayOutEditors.h"
#include "update/UpdateDownload.h"
#include "update/UpdateLog.h"
#include "update/UpdateSignature.h"
#include "update/uFileVersion.h"
#include "util/uCmd.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The hourglass for as long as the object lives.
class TWaitCursor
{
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Puts the bar back to rest when a download ends, however it ends.
class TBarRest
{
public:
    explicit TBarRest(TevProgressBar* bar) : FBar(bar) {}
    ~TBarRest()
    {
        FBar->setTextVisible(false);
        FBar->setValue(0);
        FBar->repaint();
    }
    TBarRest(const TBarRest&) = delete;
    TBarRest& operator=(const TBarRest&) = delete;

private:
    TevProgressBar* FBar;
};

QString InProgramFolder(const QString& fileName)
{
    return QDir(ProgramFolder()).filePath(fileName);
}

// Card libraries and clients are named by bare names and loaded, version-checked
// and started from the program folder: a bare name is stored there too, not in
// whatever folder the launcher was started from.
QString StoragePath(const QString& cFile)
{
    return ExtractFileName(cFile) == cFile ? InProgramFolder(cFile) : cFile;
}

} // namespace

TAutoUpdate::TAutoUpdate(const QString& aHttp)
    : FMessage(std::make_unique<TROBinMessage>()), FChannel(std::make_unique<TROWinInetHTTPChannel>())
{
    FChannel->SetTargetURL(UpdateEndpoint(aHttp));
    FSvr = CoUpdateService::Create(*FMessage, *FChannel);
}

TAutoUpdate::~TAutoUpdate() = default;

bool TAutoUpdate::NeedUpdate(const QString& cFile)
{
    return Svr().UpdateCheck(ExtractFileName(cFile), FileVersionText(cFile));
}

void TAutoUpdate::CheckUpdate(const QString& cFile)
{
    if (NeedUpdate(cFile))
        UpdateFile(cFile);
}

void TAutoUpdate::UpdateToVersion(const QString& cFile, const QString& cVer)
{
    const QString fullName = InProgramFolder(cFile);
    if (QFileInfo::exists(fullName) && !IsNewerVersion(cVer, FileVersionText(fullName)))
        return;
    UpdateFile(cFile);
}

void TAutoUpdate::UpdateNotExist(const QString& cFile)
{
    const QString fullName = InProgramFolder(ExtractFileName(cFile));
    if (!QFileInfo::exists(fullName))
        UpdateFile(fullName);
}

void TAutoUpdate::UpdateFile(const QString& cFile)
{
    TWaitCursor cursor;
    Install(cFile, 0);
}

void TAutoUpdate::Install(const QString& cFile, qint32 announced, const TChunkHooks& hooks)
{
    DownloadUpdate(*FMessage, *FChannel, Svr(), StoragePath(cFile), ExtractFileName(cFile), announced, hooks);
}

std::unique_ptr<QWidget> TAutoUpdateProgress::CreateUpdateForm()
{
    // A title bar without buttons, a frame that cannot be resized, above every other window.
    auto form = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                       Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    form->setWindowTitle(FormCaption);
    form->setFixedSize(400, 100);
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, QColor(255, 251, 240));
    form->setPalette(palette);
    form->setAutoFillBackground(true);
    form->show();
    // Centred with its frame, which is known once the window is shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = form->frameGeometry();
        frame.moveCenter(screen->geometry().center());
        form->move(frame.topLeft());
    }
    form->repaint();
    return form;
}

TevProgressBar* TAutoUpdateProgress::CreateUpdateBar(QWidget* form)
{
    auto* bar = new TevProgressBar(form);
    // A progress bar keeps its own height unless told to fill.
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    // Gradient from sky blue to blue; the percentage in solid red, 30 points.
    // No peak mark is drawn.
    bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: white; color: rgb(255, 0, 0); }"
                                      "QProgressBar::chunk { background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0,"
                                      " stop: 0 rgb(166, 202, 240), stop: 1 rgb(0, 0, 255)); }"));
    QFont font = bar->font();
    font.setPointSize(30);
    bar->setFont(font);
    bar->setAlignment(Qt::AlignCenter);
    bar->setFormat(QStringLiteral("%p%"));
    bar->setTextVisible(false);
    bar->show();
    // The window is already on screen: place the bar now, not on the next event round.
    layout->activate();
    return bar;
}

void TAutoUpdateProgress::UpdateFile(const QString& cFile)
{
    TWaitCursor cursor;
    const std::unique_ptr<QWidget> form = CreateUpdateForm();
    TevProgressBar* bar = CreateUpdateBar(form.get());
    bar->setValue(0);
    const QString fileName = ExtractFileName(cFile);
    const qint32 size = Svr().UpdateSize(fileName);
    if (size <= 0)
        return;
    bar->setMaximum(size);
    bar->setTextVisible(true);
    bar->repaint();
    const TBarRest rest(bar);
    qint64 position = 0;
    TChunkHooks hooks;
    hooks.BeforeChunk = [] { QCoreApplication::processEvents(); };
    // Counts whole pieces whatever arrived; the bar stops at its maximum.
    hooks.AfterChunk = [bar, size, &position](qsizetype) {
        position += UpdateChunkSize;
        bar->setValue(int(std::min<qint64>(position, size)));
        bar->repaint();
    };
    // The service said how large the file is: exactly that much must arrive.
    Install(cFile, size, hooks);
}

bool SelfUpdate(const QString& aHttp)
{
    const QString program = ProgramPath();
    TAutoUpdateProgress updater(aHttp);
    if (!updater.NeedUpdate(program))
        return true;
    const QString externalUpdater = InProgramFolder(ExternalUpdaterName);
    updater.CheckUpdate(externalUpdater);
    const QString parameters = UpdateEndpoint(aHttp) + u' ' + QFileInfo(program).fileName();
    if (!ShellRun(externalUpdater, parameters))
        qCDebug(lcUpdate) << "the external updater did not start";
    QCoreApplication::quit();
    return false;
}

bool StartupUpdate(const QString& aHttp)
{
    try {
        return SelfUpdate(aHttp);
    } catch (const std::exception& e) {
        qCDebug(lcUpdate) << "start-up update failed:" << e.what();
    } catch (...) {
        qCDebug(lcUpdate) << "start-up update failed";
    }
    ShowMsg(StartupUpdateErrorMessage);
    return false;
}

void UpdateCardLibraries(const QString& aHttp)
{
    TAutoUpdateProgress updater(aHttp);
    updater.UpdateToVersion(QStringLiteral("HiSecure.dll"), QStringLiteral("7.0.7.0"));
    updater.UpdateToVersion(QStringLiteral("HiCOSPKCS11.dll"), QStringLiteral("3.0.1.41495"));
}

void UpdateFromServer(const QString& aHttp, const QString& aFile)
{
    TAutoUpdateProgress updater(aHttp);
    updater.CheckUpdate(aFile);
}
