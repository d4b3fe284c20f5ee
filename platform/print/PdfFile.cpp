#include "platform/print/PdfFile.h"

#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRandomGenerator>
#include <filesystem>

namespace {

// The part file beside the target, made as any new file is made (0666 less
// the umask): the printer writes into it and keeps its mode, so the finished
// PDF has the permissions every other file the programs write has. Reading
// the umask instead would mean setting it, which races with files other
// threads create meanwhile.
QString MakePartFile(const QString& path)
{
    const QFileInfo target(path);
    QString error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            target.absolutePath() +
            QStringLiteral("/.%1.pdf.part").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        QFile part(name);
        if (part.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        error = part.errorString();
        if (QFileInfo::exists(name))
            continue; // taken: another name
        break;
    }
    throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, error));
}

// Removes the part file unless the rename has taken it.
struct TPartFile
{
    QString Name;
    bool Kept = false;
    ~TPartFile()
    {
        if (!Kept)
            QFile::remove(Name);
    }
};

} // namespace

int PrintPdfFile(const QString& path, const std::function<int(QPrinter&)>& render)
{
    TPartFile part{MakePartFile(path)};
    int pages = 0;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(part.Name);
        pages = render(printer);
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(part.Name).toStdString(), QFile::encodeName(path).toStdString(), error);
    if (error)
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromStdString(error.message())));
    part.Kept = true;
    return pages;
}
