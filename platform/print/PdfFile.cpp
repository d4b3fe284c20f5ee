#include "platform/print/PdfFile.h"

#include "platform/rtl/Exceptions.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>
#include <filesystem>

#ifdef Q_OS_UNIX
#include <mutex>
#include <sys/stat.h>
#endif

namespace {

// A temporary file is made readable by its owner only; the finished PDF is
// not a secret and gets what a newly created file gets.
void GiveNewFilePermissions(const QString& path)
{
#ifdef Q_OS_UNIX
    static std::mutex lock;
    mode_t mask = 0;
    {
        const std::lock_guard<std::mutex> guard(lock);
        mask = ::umask(0);
        ::umask(mask);
    }
    ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
#else
    Q_UNUSED(path);
#endif
}

} // namespace

int PrintPdfFile(const QString& path, const std::function<int(QPrinter&)>& render)
{
    const QFileInfo target(path);
    QTemporaryFile part(target.absolutePath() + QStringLiteral("/.XXXXXX.pdf.part"));
    if (!part.open())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, part.errorString()));
    part.close();
    int pages = 0;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(part.fileName());
        pages = render(printer);
    }
    GiveNewFilePermissions(part.fileName());
    std::error_code error;
    std::filesystem::rename(part.fileName().toStdString(), path.toStdString(), error);
    if (error)
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromStdString(error.message())));
    part.setAutoRemove(false);
    return pages;
}
