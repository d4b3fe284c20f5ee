// Draws the launcher screen's pictures and writes them, with the resource
// list that compiles them into the launcher, into the given folder.
#include "tools/artwork/Pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

namespace {

QSize ExpectedSize(const QString& name)
{
    if (name == u"ID_TILE")
        return {16, 16};
    if (name == u"ID_TITLE")
        return {595, 76};
    if (name == u"ID_NPC")
        return {171, 116};
    if (name.startsWith(u"ID_MB"))
        return {366, 71};
    if (name.startsWith(u"ID_X") || name.startsWith(u"ID_Z"))
        return {170, 60};
    return {64, 64};
}

bool WriteResourceList(const QDir& folder, const std::vector<TPicture>& pictures)
{
    QFile file(folder.filePath(QStringLiteral("LogoPictures.qrc")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "<!DOCTYPE RCC>\n<!-- Written by velmora-artwork; regenerate, do not edit. -->\n"
        << "<RCC version=\"1.0\">\n    <qresource prefix=\"/\">\n";
    for (const TPicture& picture : pictures)
        out << "        <file alias=\"" << picture.Name << "\">" << picture.Name << ".png</file>\n";
    out << "    </qresource>\n</RCC>\n";
    return out.status() == QTextStream::Ok;
}

} // namespace

int main(int argc, char* argv[])
{
    // Drawing needs fonts but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-artwork <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    std::vector<TPicture> pictures = FramePictures();
    for (auto part : {BannerPictures(), ButtonPictures()})
        pictures.insert(pictures.end(), part.begin(), part.end());
    pictures.push_back(TitlePicture());
    pictures.push_back(MascotPicture());

    for (const TPicture& picture : pictures) {
        if (picture.Image.size() != ExpectedSize(picture.Name)) {
            std::fprintf(stderr, "%s has the wrong size\n", qPrintable(picture.Name));
            return 1;
        }
        const QString path = folder.filePath(picture.Name + QStringLiteral(".png"));
        if (!picture.Image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    if (!WriteResourceList(folder, pictures)) {
        std::fprintf(stderr, "cannot write the resource list\n");
        return 1;
    }
    std::printf("%zu pictures written to %s\n", pictures.size(), qPrintable(folder.path()));
    return 0;
}
