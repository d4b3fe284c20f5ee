/*
 * Turns the report tool's command line into one call of WriteQueryReport and turns its outcome
 * into an exit status. RunReportCommand parses the options, prints help on standard output, and
 * refuses positional arguments or a missing --db, --sql or --pdf. It then passes the five option
 * values on. Any warnings it gets back go to standard error, one line each, and any exception
 * becomes a single error line with status 1.
 */
#include "tools/velmora-report/ReportCommand.h"

#include <QCommandLineParser>
#include <QTextStream>
#include <cstdio>

#include "platform/rtl/Exceptions.h"
#include "tools/velmora-report/QueryReport.h"

namespace {

// A failure, as one line on standard error.
int Fail(const QString& message)
{
    // simplified() folds line breaks and runs of spaces into single spaces, so every failure stays
    // one prefixed line.
    QTextStream err(stderr);
    err << QStringLiteral("velmora-report: ") << message.simplified() << Qt::endl;
    return 1;
}

} // namespace

int RunReportCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints the rows of a query on a SQLite file as a PDF listing on A4 landscape pages:\n"
                       "a title, the column names, one row per record (a group header and footer wherever\n"
                       "the --group column's value changes), the row count and the page numbers."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("The SQLite file, opened read-only."),
                                QStringLiteral("file"));
    const QCommandLineOption sql(QStringLiteral("sql"), QStringLiteral("The query whose rows are listed."),
                                 QStringLiteral("query"));
    const QCommandLineOption group(QStringLiteral("group"),
                                   QStringLiteral("A column of the result: a new group wherever its value changes."),
                                   QStringLiteral("field"));
    const QCommandLineOption title(QStringLiteral("title"),
                                   QStringLiteral("The heading of the first page (default: the file's name)."),
                                   QStringLiteral("text"));
    const QCommandLineOption pdf(QStringLiteral("pdf"),
                                 QStringLiteral("The PDF to write; it appears only when complete."),
                                 QStringLiteral("out"));
    parser.addOptions({help, db, sql, group, title, pdf});
    // parse() rather than process(): an unknown option or a missing value gives errorText and
    // status 1, and the parser does not end the program itself.
    if (!parser.parse(arguments))
        return Fail(parser.errorText());
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    // The check is on the value, so an option given as an empty string counts as missing; the
    // message names the option by its first name, as in "--db is required".
    for (const QCommandLineOption* required : {&db, &sql, &pdf})
        if (parser.value(*required).isEmpty())
            return Fail(QStringLiteral("--%1 is required (see --help)").arg(required->names().first()));

    try {
        const QStringList cuts = WriteQueryReport(TQueryReportOptions{
            parser.value(db), parser.value(sql), parser.value(group), parser.value(title), parser.value(pdf)});
        // The PDF is written and marks what it cuts; the operator hears of it too.
        QTextStream err(stderr);
        // Warnings leave the status alone: a run that reports cuts still returns 0.
        for (const QString& cut : cuts)
            err << QStringLiteral("velmora-report: warning: ") << cut.simplified() << Qt::endl;
    } catch (const Exception& error) {
        // The platform's Exception is caught before std::exception, so its own Message text is
        // used.
        return Fail(error.Message());
    } catch (const std::exception& error) {
        // what() is decoded with the local 8-bit codec before it is written.
        return Fail(QString::fromLocal8Bit(error.what()));
    }
    return 0;
}
