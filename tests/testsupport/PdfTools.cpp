/*
 * Wraps poppler's command-line tools. RunPoppler runs one tool synchronously and yields its
 * standard output, and each reader parses that text (pdfinfo lines, plain pdftotext text, the
 * pdftotext -bbox markup, the pdffonts table) into numbers, strings or word boxes. Each failure
 * ends as an empty result: -1 pages, an empty size, empty text or an empty list.
 */
#include "tests/testsupport/PdfTools.h"

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

QString RunPoppler(const QString& tool, const QStringList& arguments, QString* error)
{
    QProcess process;
    process.start(tool, arguments);
    // Two minutes at most; on a timeout the process is killed and waited for before the empty
    // result is returned.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = tool + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError());
        process.kill();
        process.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfPageCount(const QString& pdf)
{
    // MultilineOption lets ^ match at every line start, so only the line that begins with "Pages:"
    // counts; "Pages:          3" gives 3.
    const QRegularExpression pages(QStringLiteral(R"(^Pages:\s+(\d+))"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(RunPoppler(QStringLiteral("pdfinfo"), {pdf}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QSizeF PdfPageSize(const QString& pdf, int page)
{
    const QString info = RunPoppler(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page),
                                                                QStringLiteral("-l"), QString::number(page), pdf});
    // Takes the two numbers before "pts"; a line such as "Page    1 size: 595.276 x 841.89 pts"
    // gives 595.276 by 841.89.
    const QRegularExpression size(QStringLiteral(R"(size:\s+([\d.]+) x ([\d.]+) pts)"));
    const QRegularExpressionMatch match = size.match(info);
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

QString PdfText(const QString& pdf, int page, bool layout)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (layout)
        arguments << QStringLiteral("-layout");
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // "-" sends the text to standard output instead of a file.
    arguments << pdf << QStringLiteral("-");
    return RunPoppler(QStringLiteral("pdftotext"), arguments);
}

QList<TPdfFont> PdfFonts(const QString& pdf)
{
    // name type encoding emb sub uni object ID: the name is the first column
    // and emb the fourth from the end.
    QList<TPdfFont> fonts;
    const QStringList lines = RunPoppler(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts);
    // Starts at 2 to skip the pdffonts header line and the dashed rule under it.
    for (qsizetype index = 2; index < lines.size(); ++index) {
        const QStringList columns = lines[index].split(u' ', Qt::SkipEmptyParts);
        // A row with fewer than seven columns cannot be a font line and is skipped.
        if (columns.size() < 7)
            continue;
        // Counting from the end keeps the index right when a font type contains spaces. The row
        // "ABC+Arial TrueType WinAnsi yes yes yes 12 0" splits into 8 columns, and column 8 - 5 =
        // 3 is "yes", the embedded flag.
        fonts.append(TPdfFont{columns.first(), columns[columns.size() - 5] == QStringLiteral("yes")});
    }
    return fonts;
}

QList<TPdfWord> PdfWords(const QString& pdf, int page)
{
    const QString html =
        RunPoppler(QStringLiteral("pdftotext"),
                   {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
                    QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    QList<TPdfWord> words;
    QXmlStreamReader reader(html);
    while (!reader.atEnd()) {
        // Only word start elements count; readElementText then reads up to that word's end tag.
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QStringLiteral("word"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const double xMin = attributes.value(QStringLiteral("xMin")).toDouble();
        const double yMin = attributes.value(QStringLiteral("yMin")).toDouble();
        const double xMax = attributes.value(QStringLiteral("xMax")).toDouble();
        const double yMax = attributes.value(QStringLiteral("yMax")).toDouble();
        // The box runs from corner (xMin, yMin) to corner (xMax, yMax), in the coordinates
        // pdftotext reports.
        words.append(TPdfWord{reader.readElementText(), QRectF(QPointF(xMin, yMin), QPointF(xMax, yMax))});
    }
    return words;
}
