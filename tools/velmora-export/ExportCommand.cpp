/*
 * Parses the velmora-export command line into TQueryExportOptions and hands them to
 * WriteQueryExport, turning every failure into one line on standard error and exit status 1.
 * QCommandLineParser takes the named options. --pivot and --tree are flags without a value, so
 * their name=value settings arrive as positional arguments; Settings splits and checks them, and
 * PivotLayout or TreeLayout builds the layout from them. The checks run in a fixed order: --db and
 * --sql, exactly one output, the xls suffix, the paper code, then the exclusive layouts and the
 * grouping. Cut-text warnings are printed only after the output is written, and the exit status
 * stays 0.
 */
#include "tools/velmora-export/ExportCommand.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "platform/rtl/Exceptions.h"
#include "tools/velmora-export/QueryExport.h"

namespace {

// A failure, as one line on standard error.
int Fail(const QString& message)
{
    // simplified() folds line breaks and runs of blanks, so a multi-line message still makes one
    // line; the 1 returned is the exit status the caller passes on.
    QTextStream err(stderr);
    err << QStringLiteral("velmora-export: ") << message.simplified() << Qt::endl;
    return 1;
}

// "name=value" settings of --pivot or --tree, given as separate arguments or
// blank-separated in one; each name once, and only the names allowed.
QHash<QString, QString> Settings(const QString& option, const QStringList& words, const QStringList& allowed)
{
    // Separate arguments and blank-separated words give the same result: "rows=a cols=b" as one
    // argument equals "rows=a" "cols=b" as two.
    QHash<QString, QString> settings;
    for (const QString& argument : words)
        for (const QString& word : argument.split(u' ', Qt::SkipEmptyParts)) {
            // Without '=' the index is -1, and left(-1) gives the whole word; the check below
            // rejects both that case and an empty name such as "=x".
            const qsizetype equals = word.indexOf(u'=');
            const QString name = word.left(equals);
            if (equals <= 0 || !allowed.contains(name))
                throw Exception(
                    QStringLiteral("%1: \"%2\" is not one of %3").arg(option, word, allowed.join(u'=') + u'='));
            if (settings.contains(name))
                throw Exception(QStringLiteral("%1: %2= given twice").arg(option, name));
            // The value may be empty ("cols="); FieldList or TreeLayout rejects it later.
            settings.insert(name, word.mid(equals + 1));
        }
    return settings;
}

// Empty parts are kept by split, so an empty value, "a,,b" or "a," all throw; a field named twice
// is not checked here.
QStringList FieldList(const QString& option, const QString& name, const QString& value)
{
    const QStringList fields = value.split(u',');
    for (const QString& field : fields)
        if (field.isEmpty())
            throw Exception(QStringLiteral("%1: %2= names an empty field").arg(option, name));
    return fields;
}

// data= is required, while rows= and cols= are optional, so a pivot may have only data fields.
TPivotExportLayout PivotLayout(const QStringList& words)
{
    const QString option = QStringLiteral("--pivot");
    const QHash<QString, QString> settings =
        Settings(option, words, {QStringLiteral("rows"), QStringLiteral("cols"), QStringLiteral("data")});
    if (!settings.contains(QStringLiteral("data")))
        throw Exception(QStringLiteral("--pivot: data=FIELD:sum|count|min|max|avg is required"));
    TPivotExportLayout layout;
    if (settings.contains(QStringLiteral("rows")))
        layout.Rows = FieldList(option, QStringLiteral("rows"), settings.value(QStringLiteral("rows")));
    if (settings.contains(QStringLiteral("cols")))
        layout.Columns = FieldList(option, QStringLiteral("cols"), settings.value(QStringLiteral("cols")));
    for (const QString& item : FieldList(option, QStringLiteral("data"), settings.value(QStringLiteral("data")))) {
        // The last colon is used, so a field name may contain colons: "a:b:sum" gives field "a:b"
        // and sum. colon > 0 rejects ":sum" (an empty field) and an item with no colon (-1).
        const qsizetype colon = item.lastIndexOf(u':');
        const std::optional<TcxPivotGridSummaryType> type =
            colon > 0 ? SummaryTypeOf(item.mid(colon + 1)) : std::nullopt;
        if (!type)
            throw Exception(QStringLiteral("--pivot: data=%1 is not FIELD:sum, :count, :min, :max or :avg").arg(item));
        layout.Data.append({item.left(colon), *type});
    }
    return layout;
}

// value() gives an empty string for an absent name, so a missing key= and an empty "key=" raise
// the same error.
TTreeExportLayout TreeLayout(const QStringList& words)
{
    const QHash<QString, QString> settings =
        Settings(QStringLiteral("--tree"), words, {QStringLiteral("key"), QStringLiteral("parent")});
    for (const QString& name : {QStringLiteral("key"), QStringLiteral("parent")})
        if (settings.value(name).isEmpty())
            throw Exception(QStringLiteral("--tree: %1=FIELD is required").arg(name));
    // The brace order is KeyField then ParentField, matching the declaration of TTreeExportLayout.
    return {settings.value(QStringLiteral("key")), settings.value(QStringLiteral("parent"))};
}

} // namespace

// parse() is used rather than process(), so parse errors return here as a Fail line instead of
// ending the program; it expects the program name as the first argument.
int RunExportCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Loads the rows of a query on a SQLite file into a grid view (or a pivot grid, or a tree list)\n"
                       "and saves it as an Excel 97-2003 workbook or prints it to a PDF file, as the view's own\n"
                       "save and print buttons do. The output appears only when complete.\n"
                       "  --pivot rows=F[,F] cols=F[,F] data=F:sum|count|min|max|avg   every group expanded\n"
                       "  --tree key=F parent=F                                        every node expanded\n"
                       "  --group F[,F]   the grid grouped by these columns, in order; every group expanded"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("The SQLite file, opened read-only."),
                                QStringLiteral("file"));
    const QCommandLineOption sql(QStringLiteral("sql"), QStringLiteral("The query whose rows are exported."),
                                 QStringLiteral("query"));
    const QCommandLineOption xls(QStringLiteral("xls"), QStringLiteral("The workbook to write (ending in .xls)."),
                                 QStringLiteral("out"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("The PDF to print to."), QStringLiteral("out"));
    const QCommandLineOption paper(QStringLiteral("paper"),
                                   QStringLiteral("The printout's paper as a Windows paper code (9 A4, 8 A3, 1 "
                                                  "Letter...; default 9)."),
                                   QStringLiteral("code"), QStringLiteral("9"));
    const QCommandLineOption landscape(QStringLiteral("landscape"), QStringLiteral("Print in landscape."));
    const QCommandLineOption fit(QStringLiteral("fit"), QStringLiteral("Scale the printout to the page's width."));
    const QCommandLineOption pivot(QStringLiteral("pivot"),
                                   QStringLiteral("A pivot grid of the rows, laid out by the settings that follow."));
    const QCommandLineOption tree(QStringLiteral("tree"),
                                  QStringLiteral("A tree list of the rows, by the settings that follow."));
    const QCommandLineOption group(
        QStringLiteral("group"), QStringLiteral("Group the grid's rows by these columns (comma-separated, in order)."),
        QStringLiteral("fields"));
    parser.addOptions({help, db, sql, xls, pdf, paper, landscape, fit, pivot, tree, group});
    // parse() fails on an unknown option or an option that lacks its value.
    if (!parser.parse(arguments))
        return Fail(parser.errorText());
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }

    try {
        TQueryExportOptions options;
        // value() is empty both when the option is absent and when it is given as an empty string;
        // both raise the same error.
        for (const QCommandLineOption* required : {&db, &sql})
            if (parser.value(*required).isEmpty())
                throw Exception(QStringLiteral("--%1 is required (see --help)").arg(required->names().first()));
        options.DatabaseFile = parser.value(db);
        options.Sql = parser.value(sql);
        options.XlsFile = parser.value(xls);
        options.PdfFile = parser.value(pdf);
        // Comparing the two emptinesses rejects both no output and both outputs at once.
        if (options.XlsFile.isEmpty() == options.PdfFile.isEmpty())
            throw Exception(QStringLiteral("give one of --xls OUT and --pdf OUT"));
        // The grid's save gives its file the extension xls: asked for
        // another name, the tool would write where it was not asked to.
        if (!options.XlsFile.isEmpty() && QFileInfo(options.XlsFile).suffix().compare(u"xls", Qt::CaseInsensitive))
            throw Exception(QStringLiteral("--xls: %1 does not end in .xls").arg(options.XlsFile));
        // A non-number makes toInt return 0 and clear paperOk; zero and negative codes are
        // rejected too. No upper bound is checked.
        bool paperOk = false;
        options.Paper = parser.value(paper).toInt(&paperOk);
        if (!paperOk || options.Paper <= 0)
            throw Exception(QStringLiteral("--paper: \"%1\" is not a paper code").arg(parser.value(paper)));
        options.Landscape = parser.isSet(landscape);
        options.Fit = parser.isSet(fit);
        const QStringList words = parser.positionalArguments();
        if (parser.isSet(pivot) && parser.isSet(tree))
            throw Exception(QStringLiteral("give --pivot or --tree, not both"));
        // contains(QString()) catches an empty part from "a,,b" or a trailing comma;
        // removeDuplicates answers the number it dropped, so "a,b,a" gives 1 and throws.
        if (parser.isSet(group)) {
            if (parser.isSet(pivot) || parser.isSet(tree))
                throw Exception(QStringLiteral("--group: only the grid groups rows (not with --pivot or --tree)"));
            options.Group = parser.value(group).split(u',');
            if (options.Group.contains(QString()))
                throw Exception(QStringLiteral("--group: \"%1\" names an empty field").arg(parser.value(group)));
            if (options.Group.removeDuplicates() > 0)
                throw Exception(QStringLiteral("--group: a field named twice in \"%1\"").arg(parser.value(group)));
        }
        // Positional words are accepted only as pivot or tree settings; for a plain grid any
        // leftover word is an error.
        if (parser.isSet(pivot))
            options.Pivot = PivotLayout(words);
        else if (parser.isSet(tree))
            options.Tree = TreeLayout(words);
        else if (!words.isEmpty())
            throw Exception(QStringLiteral("unexpected argument \"%1\"").arg(words.first()));
        // The file is written and marks what it cuts; the operator hears of it too.
        QTextStream err(stderr);
        // The xls paths return an empty list, so warnings appear only for a PDF printout.
        for (const QString& cut : WriteQueryExport(options))
            err << QStringLiteral("velmora-export: warning: ") << cut.simplified() << Qt::endl;
    } catch (const Exception& error) {
        // Only Exception and std::exception become a Fail line; any other exception leaves this
        // function.
        return Fail(error.Message());
    } catch (const std::exception& error) {
        return Fail(QString::fromLocal8Bit(error.what()));
    }
    return 0;
}
