#include "server/Store.h"

#include <QDateTime>
#include <QFileInfo>
#include <atomic>
#include <mutex>
#include <sqlite3.h>
#include <unordered_map>
#include <vector>

namespace {

[[noreturn]] void Fail(sqlite3* db, const char* what)
{
    throw Exception(QStringLiteral("Store: %1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

struct TDbCloser
{
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// A last-seen time is written again only when it is older than this: IsLogIn
// comes every few minutes per workstation and needs no write each time.
constexpr qint64 LastSeenResolutionSeconds = 60;
constexpr qint64 DefaultSessionIdleSeconds = 3600;

// The statements a connection has prepared, kept for its life: a call binds
// and steps one, never prepares it again.
class TConnection
{
public:
    explicit TConnection(std::unique_ptr<sqlite3, TDbCloser> db) : FDb(std::move(db)) {}
    ~TConnection()
    {
        for (const auto& [sql, statement] : FStatements)
            sqlite3_finalize(statement);
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    sqlite3* Db() const { return FDb.get(); }
    // By the text's address: every text is a literal of this file.
    sqlite3_stmt* Statement(const char* sql)
    {
        sqlite3_stmt*& statement = FStatements[sql];
        if (!statement &&
            sqlite3_prepare_v3(Db(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            Fail(Db(), "prepare");
        return statement;
    }

private:
    std::unique_ptr<sqlite3, TDbCloser> FDb;
    std::unordered_map<const char*, sqlite3_stmt*> FStatements;
};

// One use of a prepared statement; values are always bound, never spliced
// into the text. The statement is reset for its next use when this ends.
class TStatement
{
public:
    TStatement(TConnection& connection, const char* sql) : FDb(connection.Db()), FStmt(connection.Statement(sql)) {}
    ~TStatement()
    {
        sqlite3_reset(FStmt);
        sqlite3_clear_bindings(FStmt);
    }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TStatement& Bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        Check(sqlite3_bind_text(FStmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    TStatement& Bind(int index, qint64 number)
    {
        Check(sqlite3_bind_int64(FStmt, index, number));
        return *this;
    }
    TStatement& Bind(int index, double number)
    {
        Check(sqlite3_bind_double(FStmt, index, number));
        return *this;
    }
    // True while there is a row.
    bool Step()
    {
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            Fail(FDb, "step");
        return false;
    }
    QString Text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(FStmt, column)),
                                 sqlite3_column_bytes(FStmt, column));
    }
    qint64 Int(int column) const { return sqlite3_column_int64(FStmt, column); }
    double Double(int column) const { return sqlite3_column_double(FStmt, column); }
    int Changes() const { return sqlite3_changes(FDb); }

private:
    void Check(int rc)
    {
        if (rc != SQLITE_OK)
            Fail(FDb, "bind");
    }
    sqlite3* FDb;
    sqlite3_stmt* FStmt;
};

void Exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(db, "execute");
}

// A write transaction taken at its start (so a read inside it cannot be
// overtaken by another writer), rolled back unless committed.
class TTransaction
{
public:
    explicit TTransaction(TConnection& connection) : FDb(connection.Db()) { Exec(FDb, "BEGIN IMMEDIATE"); }
    ~TTransaction()
    {
        if (!FDone)
            sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    void Commit()
    {
        Exec(FDb, "COMMIT");
        FDone = true;
    }

private:
    sqlite3* FDb;
    bool FDone = false;
};

// Whether a session last seen at that time (as stored) has been idle too long;
// a time that cannot be read counts as just seen, as it is written anew.
bool IdleTooLong(const QString& lastSeen, const QDateTime& now, qint64 idleSeconds)
{
    const QDateTime last = QDateTime::fromString(lastSeen, Qt::ISODateWithMs);
    return last.isValid() && last.msecsTo(now) > idleSeconds * 1000;
}

const char* const Schema = R"sql(
CREATE TABLE IF NOT EXISTS users (
    card TEXT PRIMARY KEY, name TEXT NOT NULL, user_id TEXT NOT NULL, dep_id TEXT NOT NULL,
    dep_name TEXT NOT NULL, jobs TEXT NOT NULL, sys_admin INTEGER NOT NULL, is_admin INTEGER NOT NULL,
    is_dep_admin INTEGER NOT NULL, safe INTEGER NOT NULL, cam INTEGER NOT NULL, cbm INTEGER NOT NULL,
    cdm INTEGER NOT NULL, cem INTEGER NOT NULL, safe_ib INTEGER NOT NULL, safe_map INTEGER NOT NULL,
    safe_gv INTEGER NOT NULL, safe_fc INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
    client_id TEXT PRIMARY KEY, card TEXT NOT NULL REFERENCES users(card) ON DELETE CASCADE,
    started TEXT NOT NULL, last_seen TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS settings (name TEXT PRIMARY KEY, value);
)sql";

// Column list shared by the user statements, in the order UserFromRow reads.
#define USER_COLUMNS                                                                                                   \
    "card, name, user_id, dep_id, dep_name, jobs, sys_admin, is_admin, is_dep_admin, safe, cam, cbm, cdm, cem, "       \
    "safe_ib, safe_map, safe_gv, safe_fc"

TStoredUser UserFromRow(const TStatement& s, int first = 0)
{
    TStoredUser u;
    u.Card = s.Text(first);
    u.Name = s.Text(first + 1);
    StdUserInfo& i = u.Info;
    i.UserID = s.Text(first + 2);
    i.DepID = s.Text(first + 3);
    i.DepName = s.Text(first + 4);
    i.Jobs = s.Text(first + 5);
    i.SysAdmin = s.Int(first + 6) != 0;
    i.IsAdmin = s.Int(first + 7) != 0;
    i.IsDepAdmin = s.Int(first + 8) != 0;
    for (size_t r = 0; r < StdUserRights.size(); ++r)
        i.*StdUserRights[r].Field = qint32(s.Int(first + 9 + int(r)));
    i.UserName = u.Name;
    return u;
}

void BindUser(TStatement& s, const TStoredUser& u)
{
    const StdUserInfo& i = u.Info;
    s.Bind(1, u.Card).Bind(2, u.Name).Bind(3, i.UserID).Bind(4, i.DepID).Bind(5, i.DepName).Bind(6, i.Jobs);
    s.Bind(7, qint64(i.SysAdmin)).Bind(8, qint64(i.IsAdmin)).Bind(9, qint64(i.IsDepAdmin));
    for (size_t r = 0; r < StdUserRights.size(); ++r)
        s.Bind(10 + int(r), qint64(i.*StdUserRights[r].Field));
}

} // namespace

namespace {

std::unique_ptr<sqlite3, TDbCloser> OpenDatabase(const QString& fileName, int flags)
{
    sqlite3* raw = nullptr;
    // Each connection is used by one thread at a time: the pool hands it out.
    const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, TDbCloser> db(raw);
    if (rc != SQLITE_OK)
        Fail(raw, "open");
    // The admin commands and the other connections write while the server
    // serves: wait for each other's locks.
    sqlite3_busy_timeout(raw, 10000);
    Exec(raw, "PRAGMA foreign_keys = ON");
    return db;
}

} // namespace

// Connections to the store's file, one per operation running at once, so
// readers never wait for each other (the file is in WAL mode: they do not
// wait for a writer either). Each keeps its prepared statements.
struct TStore::TDatabase
{
    QString FileName;
    std::atomic<qint64> SessionIdleSeconds = DefaultSessionIdleSeconds;
    std::mutex Lock; // over Idle only
    std::vector<std::unique_ptr<TConnection>> Idle;

    std::unique_ptr<TConnection> Acquire()
    {
        {
            std::lock_guard lock(Lock);
            if (!Idle.empty()) {
                std::unique_ptr<TConnection> connection = std::move(Idle.back());
                Idle.pop_back();
                return connection;
            }
        }
        return std::make_unique<TConnection>(OpenDatabase(FileName, SQLITE_OPEN_READWRITE));
    }
    void Release(std::unique_ptr<TConnection> connection)
    {
        std::lock_guard lock(Lock);
        Idle.push_back(std::move(connection));
    }
};

namespace {

// A connection of the pool for one operation, given back when it ends (a
// template only because the pool is a private part of TStore).
template <class TDatabase> class TUse
{
public:
    explicit TUse(TDatabase& db) : FDb(db), FConnection(db.Acquire()) {}
    ~TUse() { FDb.Release(std::move(FConnection)); }
    TUse(const TUse&) = delete;
    TUse& operator=(const TUse&) = delete;
    TConnection& operator*() const { return *FConnection; }

private:
    TDatabase& FDb;
    std::unique_ptr<TConnection> FConnection;
};

} // namespace

void TStore::Create(const QString& fileName)
{
    auto db = OpenDatabase(fileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    {
        // Our tables go only into an empty database or a store: never beside another program's data.
        TConnection c(std::move(db));
        TStatement s(c, "SELECT count(*), sum(name IN ('users', 'sessions', 'settings')) FROM sqlite_master "
                        "WHERE type = 'table'");
        s.Step();
        const qint64 tables = s.Int(0);
        if (tables != 0 && !(tables == 3 && s.Int(1) == 3))
            throw Exception(
                QStringLiteral("Store: \"%1\" is a database but not a store; it is left as it is").arg(fileName));
        db = OpenDatabase(fileName, SQLITE_OPEN_READWRITE);
    }
    Exec(db.get(), "PRAGMA journal_mode = WAL");
    Exec(db.get(), Schema);
}

TStore::TStore(const QString& fileName) : FDb(std::make_unique<TDatabase>())
{
    if (!QFileInfo(fileName).isFile())
        throw Exception(QStringLiteral("Store: no store at \"%1\" (make one with init-store)").arg(fileName));
    FDb->FileName = fileName;
    TUse c(*FDb);
    TStatement check(*c, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                         "('users', 'sessions', 'settings')");
    if (!check.Step() || check.Int(0) != 3)
        throw Exception(QStringLiteral("Store: \"%1\" is not a store (make one with init-store)").arg(fileName));
}

TStore::~TStore() = default;

std::optional<TStoredUser> TStore::FindUser(const QString& card)
{
    TUse c(*FDb);
    TStatement s(*c, "SELECT " USER_COLUMNS " FROM users WHERE card = ?1");
    s.Bind(1, card);
    if (!s.Step())
        return std::nullopt;
    return UserFromRow(s);
}

QList<TStoredUser> TStore::Users()
{
    TUse c(*FDb);
    TStatement s(*c, "SELECT " USER_COLUMNS " FROM users ORDER BY card");
    QList<TStoredUser> users;
    while (s.Step())
        users.append(UserFromRow(s));
    return users;
}

void TStore::AddUser(const TStoredUser& user)
{
    TUse c(*FDb);
    TStatement s(*c, "INSERT INTO users (" USER_COLUMNS ") VALUES "
                     "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)");
    BindUser(s, user);
    s.Step();
}

void TStore::ChangeUser(const TStoredUser& user)
{
    TUse c(*FDb);
    TStatement s(*c, "UPDATE users SET name = ?2, user_id = ?3, dep_id = ?4, dep_name = ?5, jobs = ?6, "
                     "sys_admin = ?7, is_admin = ?8, is_dep_admin = ?9, safe = ?10, cam = ?11, cbm = ?12, "
                     "cdm = ?13, cem = ?14, safe_ib = ?15, safe_map = ?16, safe_gv = ?17, safe_fc = ?18 "
                     "WHERE card = ?1");
    BindUser(s, user);
    s.Step();
    if (s.Changes() == 0)
        throw Exception(QStringLiteral("Store: no user with the card \"%1\"").arg(user.Card));
}

bool TStore::RemoveUser(const QString& card)
{
    TUse c(*FDb);
    TStatement s(*c, "DELETE FROM users WHERE card = ?1");
    s.Bind(1, card);
    s.Step();
    return s.Changes() > 0;
}

std::optional<TStoredUser> TStore::OpenSession(const QString& clientId, const QString& card,
                                               const std::function<bool(const TStoredUser&)>& admit)
{
    TUse c(*FDb);
    TTransaction transaction(*c);
    std::optional<TStoredUser> user;
    {
        TStatement s(*c, "SELECT " USER_COLUMNS " FROM users WHERE card = ?1");
        s.Bind(1, card);
        if (s.Step())
            user = UserFromRow(s);
    }
    if (!user || !admit(*user))
        return std::nullopt;
    const QDateTime now = QDateTime::currentDateTime();
    {
        // The sessions of workstations that went away end here; there are few, one per workstation.
        QStringList idle;
        TStatement s(*c, "SELECT client_id, last_seen FROM sessions");
        while (s.Step())
            if (IdleTooLong(s.Text(1), now, FDb->SessionIdleSeconds))
                idle << s.Text(0);
        for (const QString& id : std::as_const(idle)) {
            TStatement end(*c, "DELETE FROM sessions WHERE client_id = ?1");
            end.Bind(1, id);
            end.Step();
        }
    }
    {
        TStatement s(*c, "INSERT OR REPLACE INTO sessions (client_id, card, started, last_seen) "
                         "VALUES (?1, ?2, ?3, ?3)");
        s.Bind(1, clientId).Bind(2, user->Card).Bind(3, now.toString(Qt::ISODateWithMs));
        s.Step();
    }
    transaction.Commit();
    return user;
}

void TStore::CloseSession(const QString& clientId)
{
    TUse c(*FDb);
    TStatement s(*c, "DELETE FROM sessions WHERE client_id = ?1");
    s.Bind(1, clientId);
    s.Step();
}

std::optional<TStoredUser> TStore::SessionUser(const QString& clientId)
{
    TUse c(*FDb);
    QString lastSeen;
    std::optional<TStoredUser> user;
    {
        TStatement s(*c, "SELECT " USER_COLUMNS ", (SELECT last_seen FROM sessions WHERE client_id = ?1) FROM users "
                         "WHERE card = (SELECT card FROM sessions WHERE client_id = ?1)");
        s.Bind(1, clientId);
        if (!s.Step())
            return std::nullopt;
        user = UserFromRow(s);
        lastSeen = s.Text(18);
    }
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 idleLimit = FDb->SessionIdleSeconds;
    if (IdleTooLong(lastSeen, now, idleLimit)) {
        // Unless a new login under the same id came in between.
        TStatement end(*c, "DELETE FROM sessions WHERE client_id = ?1 AND last_seen = ?2");
        end.Bind(1, clientId).Bind(2, lastSeen);
        end.Step();
        return std::nullopt;
    }
    const QDateTime last = QDateTime::fromString(lastSeen, Qt::ISODateWithMs);
    const qint64 age = last.secsTo(now);
    // A time that cannot be read or lies ahead (the clock went back) is written anew;
    // under a short idle limit it is written often enough to keep the session.
    if (!last.isValid() || age < 0 || age >= std::min(LastSeenResolutionSeconds, idleLimit / 4)) {
        TStatement touch(*c, "UPDATE sessions SET last_seen = ?2 WHERE client_id = ?1");
        touch.Bind(1, clientId).Bind(2, now.toString(Qt::ISODateWithMs));
        touch.Step();
    }
    return user;
}

void TStore::SetSessionIdleSeconds(qint64 seconds)
{
    FDb->SessionIdleSeconds = seconds;
}

QList<TStoredSession> TStore::Sessions()
{
    TUse c(*FDb);
    TStatement s(*c, "SELECT client_id, card, started, last_seen FROM sessions ORDER BY started");
    QList<TStoredSession> sessions;
    while (s.Step())
        sessions.append({s.Text(0), s.Text(1), s.Text(2), s.Text(3)});
    return sessions;
}

QString TStore::Notes()
{
    TUse c(*FDb);
    TStatement s(*c, "SELECT value FROM settings WHERE name = 'notes'");
    return s.Step() ? s.Text(0) : QString();
}

void TStore::SetNotes(const QString& notes)
{
    TUse c(*FDb);
    TStatement s(*c, "INSERT OR REPLACE INTO settings (name, value) VALUES ('notes', ?1)");
    s.Bind(1, notes);
    s.Step();
}

double TStore::ServiceVersion()
{
    TUse c(*FDb);
    TStatement s(*c, "SELECT value FROM settings WHERE name = 'service_version'");
    return s.Step() ? s.Double(0) : 1.0;
}

void TStore::SetServiceVersion(double version)
{
    TUse c(*FDb);
    TStatement s(*c, "INSERT OR REPLACE INTO settings (name, value) VALUES ('service_version', ?1)");
    s.Bind(1, version);
    s.Step();
}

double TStore::ClockOffsetSeconds()
{
    TUse c(*FDb);
    TStatement s(*c, "SELECT value FROM settings WHERE name = 'clock_offset_seconds'");
    return s.Step() ? s.Double(0) : 0.0;
}

void TStore::SetClockOffsetSeconds(double seconds)
{
    TUse c(*FDb);
    TStatement s(*c, "INSERT OR REPLACE INTO settings (name, value) VALUES ('clock_offset_seconds', ?1)");
    s.Bind(1, seconds);
    s.Step();
}
