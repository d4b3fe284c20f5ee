#pragma once

#include <QObject>
#include <QString>
#include <memory>

// One running copy per instance name, user and login session. The first copy
// holds a lock for its whole life (the system frees it when the process ends,
// however it ends) and listens for activation requests; a later copy asks the
// first to bring its window forward and then ends.
class TInstanceGuard : public QObject
{
    Q_OBJECT
public:
    explicit TInstanceGuard(const QString& instanceName, QObject* parent = nullptr);
    ~TInstanceGuard() override;

    // True when this copy is the only one: the lock is taken and held until
    // this object is destroyed, and activation requests are listened for on
    // the application's event loop (a failure of that channel is not fatal).
    // False when another copy holds it or the lock cannot be made; in the
    // latter case ErrorText() says why.
    bool TryAcquire();
    QString ErrorText() const { return FError; }

    // From a second copy: ask the holder to bring its window forward. True when
    // the holder answered within the time-out. Blocks; needs no event loop.
    bool RequestActivation(int timeoutMs = 2000);

    // The lock and socket names used for an instance name (per user and session).
    static QString LockPath(const QString& instanceName);
    static QString SocketName(const QString& instanceName);

signals:
    // The first copy: a second start asked for the window to come forward.
    void ActivationRequested();

private:
    struct TImpl;
    QString FName;
    QString FError;
    std::unique_ptr<TImpl> FImpl;
};
