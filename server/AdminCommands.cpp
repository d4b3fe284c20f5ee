/*
 * Runs one admin command of the server, picked by the second argument: RunServerCommand looks its
 * name up in the table that Commands builds, lets that entry register its options on a fresh
 * QCommandLineParser, parses the remaining arguments and calls the entry's Run. User fields and
 * serve settings are kept as tables that pair each option with the code that applies it, so
 * registering and applying walk the same list. Each command opens the store named by --store
 * itself. Exit codes are 0 on success, 2 for command-line problems (an unknown command, a parse
 * error, EUsage) and 1 for any other Exception.
 */
#include "server/AdminCommands.h"

#include "contracts/RegisterContracts.h"
#include "platform/rpc/RODispatcher.h"
#include "server/HttpServer.h"
#include "server/ServerLog.h"
#include "server/Services.h"
#include "server/Store.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

// One subcommand: AddOptions registers its options before parsing, and Run reads them from the
// parsed parser and returns the process exit code.
struct TCommand
{
    const char* Name;
    const char* Summary;
    std::function<void(QCommandLineParser&)> AddOptions;
    std::function<int(const QCommandLineParser&)> Run;
};

// A function-local static, so a single stream over stdout is created on first use and shared; it
// buffers, which is why callers end with Qt::flush or Qt::endl before returning.
QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

QTextStream& Err()
{
    static QTextStream err(stderr);
    return err;
}

// Marks a mistake in the command line: RunServerCommand answers it with the command's help text
// and exit code 2, while any other Exception gets code 1. It derives from Exception, so it must be
// caught first.
class EUsage : public Exception
{
public:
    using Exception::Exception;
};

const QString DefaultStoreFile = QStringLiteral("velmora.db");
// Below this a message could not carry even a login answer.
constexpr qint64 MinMessageSize = 1024;

// The option has a default value, so p.value(StoreOption) always yields a file name and the
// commands never need Required for it.
const QCommandLineOption StoreOption({QStringLiteral("store")},
                                     QStringLiteral("The store file (default: %1).").arg(DefaultStoreFile),
                                     QStringLiteral("file"), DefaultStoreFile);
// No default, so the value is empty when the option is missing; Required turns that into an
// EUsage.
const QCommandLineOption CardOption({QStringLiteral("card")},
                                    QStringLiteral("The card identifier the user logs in with."), QStringLiteral("id"));

// An empty value counts as missing, so "--card=" is refused as well; names().first() gives the
// option name without dashes, e.g. "card".
QString Required(const QCommandLineParser& p, const QCommandLineOption& option)
{
    const QString value = p.value(option);
    if (value.isEmpty())
        throw EUsage(QStringLiteral("--%1 is required").arg(option.names().first()));
    return value;
}

// The options that describe a user, and how each one sets its field.
struct TUserOption
{
    QCommandLineOption Option;
    std::function<void(TStoredUser&, const QString&)> Apply;
};

// Digits must match exactly, while the words ignore case: "TRUE" gives true, "0" gives false, and
// "yes", "01" or " 1" raise EUsage.
bool Flag(const QString& text)
{
    if (text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text == u"0" || text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    throw EUsage(QStringLiteral("\"%1\" is not 0, 1, true or false").arg(text));
}

// "Safe, CAM, ...": the rights' names for help and error texts.
QString RightNames()
{
    QStringList names;
    for (const TUserRight& r : StdUserRights)
        names << QLatin1String(r.Name);
    return names.join(QStringLiteral(", "));
}

// "Safe=1,CAM=0,...": every right of a record.
QString RightValues(const StdUserInfo& info)
{
    QStringList pairs;
    for (const TUserRight& r : StdUserRights)
        pairs << QLatin1String(r.Name) + u'=' + QString::number(info.*r.Field);
    return pairs.join(u',');
}

// Splits "Safe=1, CAM=2" into "Safe=1" and " CAM=2", and each side of the '=' is trimmed. Empty
// items such as "Safe=1,," are skipped, a right named twice keeps its last number, and rights not
// named keep their value. Right names are matched case-sensitively. An item without '=' has an
// empty value, and "Safe=1=2" gives the value "1=2" because the section runs to the end; both fail
// toInt and raise EUsage.
void ApplyRights(StdUserInfo& info, const QString& text)
{
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
        const QString name = item.section(u'=', 0, 0).trimmed();
        const QString value = item.section(u'=', 1).trimmed();
        bool ok = false;
        const int number = value.toInt(&ok);
        auto it = std::find_if(StdUserRights.begin(), StdUserRights.end(),
                               [&](const TUserRight& r) { return name == QLatin1String(r.Name); });
        if (it == StdUserRights.end() || !ok)
            throw EUsage(QStringLiteral("\"%1\" is not a right=number pair (rights: %2)").arg(item, RightNames()));
        // Sets the right through the member pointer that the StdUserRights entry holds.
        info.*(it->Field) = number;
    }
}

// Built once on first use. AddUserOptions registers these options and ApplyUserOptions applies
// them, both in this order. The help text for --rights reads StdUserRights[0] and [1], so that
// table needs at least two entries.
const QList<TUserOption>& UserOptions()
{
    static const QList<TUserOption> options{
        {QCommandLineOption({QStringLiteral("name")}, QStringLiteral("The name the card must carry (empty: any)."),
                            QStringLiteral("text")),
         [](TStoredUser& u, const QString& v) { u.Name = v; }},
        {QCommandLineOption({QStringLiteral("user-id")}, QStringLiteral("UserID of the record (default: the card)."),
                            QStringLiteral("text")),
         [](TStoredUser& u, const QString& v) { u.Info.UserID = v; }},
        {QCommandLineOption({QStringLiteral("dep-id")}, QStringLiteral("DepID of the record."), QStringLiteral("text")),
         [](TStoredUser& u, const QString& v) { u.Info.DepID = v; }},
        {QCommandLineOption({QStringLiteral("dep-name")}, QStringLiteral("DepName of the record."),
                            QStringLiteral("text")),
         [](TStoredUser& u, const QString& v) { u.Info.DepName = v; }},
        {QCommandLineOption({QStringLiteral("jobs")}, QStringLiteral("Jobs of the record."), QStringLiteral("text")),
         [](TStoredUser& u, const QString& v) { u.Info.Jobs = v; }},
        {QCommandLineOption({QStringLiteral("sys-admin")}, QStringLiteral("SysAdmin flag (0 or 1)."),
                            QStringLiteral("flag")),
         [](TStoredUser& u, const QString& v) { u.Info.SysAdmin = Flag(v); }},
        {QCommandLineOption({QStringLiteral("admin")}, QStringLiteral("IsAdmin flag (0 or 1)."),
                            QStringLiteral("flag")),
         [](TStoredUser& u, const QString& v) { u.Info.IsAdmin = Flag(v); }},
        {QCommandLineOption({QStringLiteral("dep-admin")}, QStringLiteral("IsDepAdmin flag (0 or 1)."),
                            QStringLiteral("flag")),
         [](TStoredUser& u, const QString& v) { u.Info.IsDepAdmin = Flag(v); }},
        {QCommandLineOption(
             {QStringLiteral("rights")},
             QStringLiteral("Rights as name=number pairs, e.g. %1=1,%2=2 (names: %3); rights not "
                            "named keep their value (0 for a new user).")
                 .arg(QLatin1String(StdUserRights[0].Name), QLatin1String(StdUserRights[1].Name), RightNames()),
             QStringLiteral("list")),
         [](TStoredUser& u, const QString& v) { ApplyRights(u.Info, v); }},
    };
    return options;
}

// The text of a UTF-8 file; any other encoding would be stored as replacement
// characters, so the first line that is not UTF-8 is named instead.
QString Utf8Text(const QByteArray& bytes, const QString& fileName)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    // A sequence never spans a line end: '\n' is no part of one.
    const QList<QByteArray> lines = bytes.split('\n');
    qsizetype bad = 0;
    while (bad + 1 < lines.size()) {
        QStringDecoder line(QStringDecoder::Utf8);
        [[maybe_unused]] const QString decoded = line.decode(lines[bad]); // decoding happens here
        if (line.hasError())
            break;
        ++bad;
    }
    throw Exception(
        QStringLiteral("\"%1\" is not UTF-8 text (line %2); nothing was changed").arg(fileName).arg(bad + 1));
}

// Shared by user-add and user-change, so both take the same fields.
void AddUserOptions(QCommandLineParser& p)
{
    p.addOption(StoreOption);
    p.addOption(CardOption);
    for (const TUserOption& o : UserOptions())
        p.addOption(o.Option);
}

// Only options given on the command line change a field, so user-change keeps every other field;
// an option given empty, such as "--name=", sets its field to empty.
void ApplyUserOptions(const QCommandLineParser& p, TStoredUser& user)
{
    for (const TUserOption& o : UserOptions())
        if (p.isSet(o.Option))
            o.Apply(user, p.value(o.Option));
}

// The serve command's options beyond the address, folder and message cap.
struct TServeOption
{
    // Least and Most bound the number NumberValue accepts before Apply stores it; for the int
    // fields Most is the int maximum, so the narrowing in Apply cannot overflow.
    QCommandLineOption Option;
    qint64 Least;
    qint64 Most;
    std::function<void(THttpServerSettings&, qint64)> Apply;
};

// The fallback fills %1 in the help text and is also the option's default value, so p.value always
// has a number text when the option is not given.
QCommandLineOption NumberOption(const char* name, const QString& text, qint64 fallback)
{
    return QCommandLineOption(QStringList{QLatin1String(name)}, text.arg(fallback), QStringLiteral("n"),
                              QString::number(fallback));
}

const QList<TServeOption>& ServeOptions()
{
    using S = THttpServerSettings;
    static const QList<TServeOption> options{
        {NumberOption("threads", QStringLiteral("Worker threads kept at all times (default %1)."),
                      DefaultServerThreads),
         1, std::numeric_limits<int>::max(), [](S& s, qint64 v) { s.Threads = int(v); }},
        {NumberOption("max-workers", QStringLiteral("Connections served at once (default %1)."), DefaultMaxWorkers), 1,
         std::numeric_limits<int>::max(), [](S& s, qint64 v) { s.MaxWorkers = int(v); }},
        {NumberOption("max-waiting",
                      QStringLiteral("Connections waiting for a worker; more are refused with 503 (default %1)."),
                      DefaultWaitingConnections),
         0, std::numeric_limits<int>::max(), [](S& s, qint64 v) { s.WaitingConnections = int(v); }},
        {NumberOption("max-per-address",
                      QStringLiteral("Connections open at once from one client address; more are refused with 503 "
                                     "(default %1)."),
                      DefaultConnectionsPerAddress),
         1, std::numeric_limits<int>::max(), [](S& s, qint64 v) { s.ConnectionsPerAddress = int(v); }},
        {NumberOption("request-deadline",
                      QStringLiteral("Seconds a request may take to send its header and body (default %1)."),
                      DefaultRequestDeadlineSeconds),
         1, std::numeric_limits<int>::max(), [](S& s, qint64 v) { s.RequestDeadlineSeconds = int(v); }},
        {NumberOption("worker-idle",
                      QStringLiteral("Seconds without work after which a worker beyond --threads ends (default %1)."),
                      DefaultWorkerIdleSeconds),
         1, std::numeric_limits<int>::max(), [](S& s, qint64 v) { s.WorkerIdleSeconds = int(v); }},
        {NumberOption("body-budget",
                      QStringLiteral("Bytes all request bodies in flight may hold together; a body that would pass "
                                     "it is refused with 503 (default %1)."),
                      DefaultBodyBudget),
         MinMessageSize, std::numeric_limits<qint64>::max() / 2, [](S& s, qint64 v) { s.BodyBudget = v; }},
    };
    return options;
}

constexpr qint64 DefaultSessionIdleSeconds = 3600;

// Created once, so the serve command's AddOptions and Serve both use the same option.
const QCommandLineOption& SessionIdleOption()
{
    static const QCommandLineOption option = NumberOption(
        "session-idle", QStringLiteral("Seconds a login session may go unseen before it ends (default %1)."),
        DefaultSessionIdleSeconds);
    return option;
}

// toLongLong refuses text that is not a whole number, e.g. "10s" or "1.5"; values below least or
// above most raise EUsage as well. Most defaults to the int maximum.
qint64 NumberValue(const QCommandLineParser& p, const QCommandLineOption& option, qint64 least,
                   qint64 most = std::numeric_limits<int>::max())
{
    bool ok = false;
    const qint64 value = p.value(option).toLongLong(&ok);
    if (!ok || value < least || value > most)
        throw EUsage(QStringLiteral("--%1 wants a whole number, at least %2").arg(option.names().first()).arg(least));
    return value;
}

int Serve(const QCommandLineParser& p, const QCommandLineOption& listen, const QCommandLineOption& updateDir,
          const QCommandLineOption& maxMessage)
{
    const QString address = p.value(listen);
    const qsizetype colon = address.lastIndexOf(u':');
    bool portOk = false;
    THttpServerSettings settings;
    settings.Host = address.left(colon);
    settings.Port = address.mid(colon + 1).toInt(&portOk);
    if (colon <= 0 || !portOk || settings.Port < 0 || settings.Port > 65535)
        throw EUsage(QStringLiteral("--listen wants host:port, not \"%1\"").arg(address));
    // Every serve option has a default, so each is checked and applied even when it was not given.
    for (const TServeOption& o : ServeOptions())
        o.Apply(settings, NumberValue(p, o.Option, o.Least, o.Most));
    const qint64 sessionIdle = NumberValue(p, SessionIdleOption(), 1);
    bool sizeOk = false;
    // Only a lower bound is checked here; the value is also the cap both dispatchers get below.
    settings.MaxMessageSize = p.value(maxMessage).toLongLong(&sizeOk);
    if (!sizeOk || settings.MaxMessageSize < MinMessageSize)
        throw EUsage(QStringLiteral("--max-message wants a number of bytes, at least %1").arg(MinMessageSize));
    // The budget always admits one message of the largest size.
    settings.BodyBudget = std::max(settings.BodyBudget, settings.MaxMessageSize);
    settings.UpdateFolder = p.value(updateDir);
    // Checked before the store is opened, so a wrong folder stops the command before the store is
    // touched.
    if (!settings.UpdateFolder.isEmpty() && !QFileInfo(settings.UpdateFolder).isDir())
        throw Exception(QStringLiteral("The update folder \"%1\" does not exist").arg(settings.UpdateFolder));
    // Files without a version only get a warning; serving goes on.
    if (!settings.UpdateFolder.isEmpty())
        for (const QString& name : UnversionedUpdateFiles(settings.UpdateFolder))
            LogFailure(QStringLiteral("warning: \"%1\" in the update folder has no file version; clients that have "
                                      "a version are never offered it")
                           .arg(name));

    TContractsRegistration contracts;
    TStore store(p.value(StoreOption));
    store.SetSessionIdleSeconds(sessionIdle);
    // The login dispatcher carries the login and version-support services. The update one only
    // gets its service when --update-dir is given, and otherwise has none.
    TRODispatcher login;
    TRODispatcher update;
    for (TRODispatcher* d : {&login, &update}) {
        d->SetMaxMessageSize(settings.MaxMessageSize);
        // Each failure is logged with the client, "Library.Service.Method" and "ClassName:
        // Message".
        d->SetFailureLog([](const TROFailure& f) {
            LogFailure(f.ClientID, f.Library + u'.' + f.Service + u'.' + f.Method,
                       f.ClassName + QStringLiteral(": ") + f.Message);
        });
    }
    AddLoginServices(login, store);
    AddVersionSupportService(login, store);
    if (!settings.UpdateFolder.isEmpty())
        AddUpdateService(update, settings.UpdateFolder);

    THttpServer server(settings, login, update);
    QString error;
    // Bind gives the port it listens on, or a negative number with the reason in error.
    const int port = server.Bind(&error);
    if (port < 0)
        throw Exception(QStringLiteral("Cannot listen on %1: %2").arg(address, error));
    Out() << "listening on http://" << settings.Host << ':' << port << Qt::endl;
    return server.Run() ? 0 : 1;
}

// The options are static locals, so the capture-less lambdas below may name them; the list of
// commands itself is rebuilt on each call.
QList<TCommand> Commands()
{
    static const QCommandLineOption file({QStringLiteral("file")}, QStringLiteral("A UTF-8 text file."),
                                         QStringLiteral("file"));
    static const QCommandLineOption version({QStringLiteral("version")}, QStringLiteral("The service version number."),
                                            QStringLiteral("number"));
    static const QCommandLineOption seconds({QStringLiteral("seconds")},
                                            QStringLiteral("Seconds added to the server's clock (may be negative)."),
                                            QStringLiteral("number"));
    static const QString defaultAddress =
        QStringLiteral("%1:%2").arg(QLatin1String(DefaultServerHost)).arg(DefaultServerPort);
    static const QCommandLineOption listen(
        {QStringLiteral("listen")},
        QStringLiteral("Address and port (default %1; port 0: any free port, printed on standard output).")
            .arg(defaultAddress),
        QStringLiteral("host:port"), defaultAddress);
    static const QCommandLineOption updateDir({QStringLiteral("update-dir")},
                                              QStringLiteral("The folder whose files the update service offers."),
                                              QStringLiteral("folder"));
    static const QCommandLineOption maxMessage({QStringLiteral("max-message")},
                                               QStringLiteral("The largest message taken or sent, in bytes "
                                                              "(default %1).")
                                                   .arg(DefaultMaxMessageSize),
                                               QStringLiteral("bytes"), QString::number(DefaultMaxMessageSize));
    const auto storeOnly = [](QCommandLineParser& p) { p.addOption(StoreOption); };
    return {
        {"init-store", "Create a store (an existing one is kept).", storeOnly,
         [](const QCommandLineParser& p) {
             TStore::Create(p.value(StoreOption));
             return 0;
         }},
        {"user-add", "Add a user.", AddUserOptions,
         [](const QCommandLineParser& p) {
             // The card is required, and UserID defaults to it until --user-id overrides it. All
             // options are applied before the store is opened, so a bad option leaves the store
             // unchanged.
             TStoredUser user;
             user.Card = Required(p, CardOption);
             user.Info.UserID = user.Card;
             ApplyUserOptions(p, user);
             TStore store(p.value(StoreOption));
             // A second user with the same card is refused instead of being added.
             if (store.FindUser(user.Card))
                 throw Exception(QStringLiteral("A user with the card \"%1\" exists already").arg(user.Card));
             store.AddUser(user);
             return 0;
         }},
        {"user-change", "Change the given fields of a user.", AddUserOptions,
         [](const QCommandLineParser& p) {
             TStore store(p.value(StoreOption));
             // The store is opened before the card is checked, and FindUser yields an empty
             // optional when no user has that card.
             std::optional<TStoredUser> user = store.FindUser(Required(p, CardOption));
             if (!user)
                 throw Exception(QStringLiteral("No user with the card \"%1\"").arg(p.value(CardOption)));
             ApplyUserOptions(p, *user);
             store.ChangeUser(*user);
             return 0;
         }},
        {"user-remove", "Remove a user and end its sessions.",
         [](QCommandLineParser& p) {
             p.addOption(StoreOption);
             p.addOption(CardOption);
         },
         [](const QCommandLineParser& p) {
             // RemoveUser returning false means no user had that card.
             if (!TStore(p.value(StoreOption)).RemoveUser(Required(p, CardOption)))
                 throw Exception(QStringLiteral("No user with the card \"%1\"").arg(p.value(CardOption)));
             return 0;
         }},
        {"users", "List the users.", storeOnly,
         [](const QCommandLineParser& p) {
             // One tab-separated line per user; the flags are printed through int so they appear
             // as 0 or 1.
             for (const TStoredUser& u : TStore(p.value(StoreOption)).Users()) {
                 const StdUserInfo& i = u.Info;
                 Out() << u.Card << '\t' << u.Name << '\t' << i.UserID << '\t' << i.DepID << '\t' << i.DepName << '\t'
                       << i.Jobs << "\tSysAdmin=" << int(i.SysAdmin) << " IsAdmin=" << int(i.IsAdmin)
                       << " IsDepAdmin=" << int(i.IsDepAdmin) << '\t' << RightValues(i) << '\n';
             }
             // '\n' does not flush the static stream, so the output is flushed before returning.
             Out().flush();
             return 0;
         }},
        {"notes-set", "Set the notices text from a UTF-8 file.",
         [](QCommandLineParser& p) {
             p.addOption(StoreOption);
             p.addOption(file);
         },
         [](const QCommandLineParser& p) {
             // The whole file is read, and Utf8Text throws before SetNotes, so a file in another
             // encoding leaves the stored notes unchanged.
             QFile f(Required(p, file));
             if (!f.open(QIODevice::ReadOnly))
                 throw Exception(QStringLiteral("Cannot read \"%1\"").arg(f.fileName()));
             TStore(p.value(StoreOption)).SetNotes(Utf8Text(f.readAll(), f.fileName()));
             return 0;
         }},
        {"version-set", "Set the service version.",
         [](QCommandLineParser& p) {
             p.addOption(StoreOption);
             p.addOption(version);
         },
         [](const QCommandLineParser& p) {
             bool ok = false;
             const double number = Required(p, version).toDouble(&ok);
             if (!ok)
                 throw EUsage(QStringLiteral("\"%1\" is not a number").arg(p.value(version)));
             TStore(p.value(StoreOption)).SetServiceVersion(number);
             return 0;
         }},
        {"clock-offset-set", "Shift the clock that SysDate answers.",
         [](QCommandLineParser& p) {
             p.addOption(StoreOption);
             p.addOption(seconds);
         },
         [](const QCommandLineParser& p) {
             bool ok = false;
             // Negative values are allowed and shift the clock back.
             const double number = Required(p, seconds).toDouble(&ok);
             if (!ok)
                 throw EUsage(QStringLiteral("\"%1\" is not a number").arg(p.value(seconds)));
             TStore(p.value(StoreOption)).SetClockOffsetSeconds(number);
             return 0;
         }},
        {"sessions", "List the login sessions.", storeOnly,
         [](const QCommandLineParser& p) {
             // Prints one tab-separated line per session: client, card, start and last-seen time.
             for (const TStoredSession& s : TStore(p.value(StoreOption)).Sessions())
                 Out() << s.ClientID << '\t' << s.Card << '\t' << s.Started << '\t' << s.LastSeen << '\n';
             Out().flush();
             return 0;
         }},
        {"serve", "Serve the login and update endpoints.",
         [](QCommandLineParser& p) {
             p.addOption(StoreOption);
             p.addOption(listen);
             p.addOption(updateDir);
             p.addOption(maxMessage);
             for (const TServeOption& o : ServeOptions())
                 p.addOption(o.Option);
             p.addOption(SessionIdleOption());
         },
         [](const QCommandLineParser& p) { return Serve(p, listen, updateDir, maxMessage); }},
    };
}

// Writes the usage text with one line per command, names in one column and summaries aligned after
// it.
QString Overview(const QList<TCommand>& commands)
{
    QString text = QStringLiteral("Usage: velmora-server <command> [options]\n"
                                  "The reference server of the Velmora launcher and its admin commands.\n\n"
                                  "Commands:\n");
    // The names' column fits the longest name, with two blanks after it.
    qsizetype width = 0;
    // Example: if the longest name is "clock-offset-set" (16 characters), width is 16 and each
    // name is left-aligned in 18 characters by the negative field width.
    for (const TCommand& c : commands)
        width = std::max(width, qsizetype(qstrlen(c.Name)));
    for (const TCommand& c : commands)
        text += QStringLiteral("  %1%2\n").arg(QLatin1String(c.Name), -int(width + 2)).arg(QLatin1String(c.Summary));
    text += QStringLiteral("\n\"velmora-server <command> --help\" shows a command's options.\n");
    return text;
}

} // namespace

// arguments[0] is the program and arguments[1] the command name. Without a command the overview
// goes to stderr with code 2; an explicit help request prints it to stdout with code 0.
int RunServerCommand(const QStringList& arguments)
{
    const QList<TCommand> commands = Commands();
    const QString name = arguments.value(1);
    if (name.isEmpty() || name == u"--help" || name == u"-h" || name == u"help") {
        (name.isEmpty() ? Err() : Out()) << Overview(commands) << Qt::flush;
        return name.isEmpty() ? 2 : 0;
    }
    // Command names are matched exactly, with case.
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const TCommand& c) { return name == QLatin1String(c.Name); });
    if (command == commands.end()) {
        Err() << "Unknown command \"" << name << "\"\n\n" << Overview(commands) << Qt::flush;
        return 2;
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(QLatin1String(command->Summary));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    parser.addOption(help);
    command->AddOptions(parser);
    // The command name is removed so the parser sees only options; rest[0] sits in the slot that
    // parse skips as the program name.
    QStringList rest = arguments;
    rest.removeAt(1);
    rest[0] = QStringLiteral("velmora-server ") + name;
    if (!parser.parse(rest)) {
        Err() << parser.errorText() << "\n\n" << parser.helpText() << Qt::flush;
        return 2;
    }
    if (parser.isSet(help)) {
        Out() << parser.helpText() << Qt::flush;
        return 0;
    }
    // No command takes positional arguments, so any left over are refused.
    if (!parser.positionalArguments().isEmpty()) {
        Err() << "Unexpected arguments: " << parser.positionalArguments().join(u' ') << Qt::endl;
        return 2;
    }
    // EUsage is caught before Exception because it derives from it and needs the help text.
    try {
        return command->Run(parser);
    } catch (const EUsage& e) {
        Err() << e.Message() << "\n\n" << parser.helpText() << Qt::flush;
        return 2;
    } catch (const Exception& e) {
        Err() << e.Message() << Qt::endl;
        return 1;
    }
}
