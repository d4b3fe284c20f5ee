#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

// Watches for message boxes (ShowMsg's dialogs) while it lives: hands each
// one's text to the handler once as it opens, then closes it, or leaves it
// open when told to (something else must close it then).
class TMessageRecorder
{
public:
    using THandler = std::function<void(const QString& text)>;
    explicit TMessageRecorder(THandler handler, bool closeThem = true);

private:
    void Poll();

    THandler FHandler;
    bool FClose;
    QTimer FPoll;
    QList<QPointer<QWidget>> FSeen;
};
