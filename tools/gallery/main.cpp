// Toolkit gallery. Without arguments it opens every gallery window and a
// window that runs the dialogs; with --shots DIR it saves each window and
// dialog as DIR/<name>.png and ends.

#include "toolkit/uLayOutShared.h"
#include "tools/gallery/Gallery.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

namespace {

bool Save(QWidget* window, const QString& path)
{
    window->show();
    QApplication::processEvents();
    // Two passes let the layouts settle before the picture is taken.
    QApplication::processEvents();
    return window->grab().save(path);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Toolkit gallery"));
    TToolkitModule toolkit;

    const QStringList args = QApplication::arguments();
    const int shots = int(args.indexOf(QStringLiteral("--shots")));
    if (shots > 0 && shots + 1 < args.size()) {
        const QDir dir(args.at(shots + 1));
        QDir().mkpath(dir.path());
        bool ok = true;
        for (const TGalleryPage& page : GalleryPages() + GalleryViewPages())
            ok = Save(MakeGalleryWindow(page).get(), dir.filePath(page.Name + ".png")) && ok;
        for (const TGalleryDialog& dialog : GalleryDialogs())
            ok = Save(dialog.Make().get(), dir.filePath(dialog.Name + ".png")) && ok;
        return ok ? 0 : 1;
    }

    std::vector<std::unique_ptr<QWidget>> windows;
    for (const TGalleryPage& page : GalleryPages() + GalleryViewPages())
        windows.push_back(MakeGalleryWindow(page));
    windows.push_back(MakeDialogLauncher());
    for (auto& window : windows)
        window->show();
    return QApplication::exec();
}
