#pragma once

#include "contracts/StdLoginLibrary_Intf.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

// A user as the store keeps it: the card identifier that logs in, the name the
// card must carry (empty: any name) and the record the login answers with.
struct TStoredUser
{
    QString Card;
    QString Name;
    StdUserInfo Info;
};

struct TStoredSession
{
    QString ClientID; // GUID text
    QString Card;
    QString Started; // ISO 8601, local time
    QString LastSeen;
};

// The server's one SQLite file: users, login sessions (kept across restarts),
// the notices text, the service version and the clock offset. Safe to use from several threads:
// each operation runs on a connection of its own, so readers do not wait for each other; every
// statement is prepared once per connection and binds its values. Failures raise Exception.
class TStore
{
public:
    // Creates the tables when missing (an existing store is kept as it is).
    static void Create(const QString& fileName);
    // Opens a store made by Create; anything else is an error.
    explicit TStore(const QString& fileName);
    ~TStore();
    TStore(const TStore&) = delete;
    TStore& operator=(const TStore&) = delete;

    std::optional<TStoredUser> FindUser(const QString& card);
    QList<TStoredUser> Users();
    void AddUser(const TStoredUser& user); // an existing card is an error
    void ChangeUser(const TStoredUser& user);
    bool RemoveUser(const QString& card); // its sessions end with it

    // Looks the user up, asks admit, and opens the session under clientId, all
    // in one transaction: a user removed meanwhile is simply not found. The
    // user admitted, or empty. Sessions idle for longer than the store's idle
    // limit end on the way.
    std::optional<TStoredUser> OpenSession(const QString& clientId, const QString& card,
                                           const std::function<bool(const TStoredUser&)>& admit);
    void CloseSession(const QString& clientId);
    // The session's user, its last-seen time refreshed when it is a minute old
    // or more; empty when there is none or it was idle longer than the limit
    // (it ends then).
    std::optional<TStoredUser> SessionUser(const QString& clientId);
    // Seconds a session may go unseen before it ends (default one hour).
    void SetSessionIdleSeconds(qint64 seconds);
    QList<TStoredSession> Sessions();

    QString Notes();
    void SetNotes(const QString& notes);
    double ServiceVersion();
    void SetServiceVersion(double version);
    // Seconds added to the time SysDate answers (default 0): lets a test or
    // demo server disagree with the workstation's clock.
    double ClockOffsetSeconds();
    void SetClockOffsetSeconds(double seconds);

private:
    struct TDatabase;
    std::unique_ptr<TDatabase> FDb;
};
