#pragma once

#include <QFont>
#include <QObject>

#include "platform/report/frxTypes.h"

// One named style of a report's style sheet: what an object that names it
// is drawn with.
class TfrxStyleItem : public QObject
{
    Q_OBJECT
public:
    explicit TfrxStyleItem(QObject* owner) : QObject(owner) {}

    QString Name;
    QFont Font;
    TfrxFrame Frame;
};

// The style sheet: styles by name, owned by it.
class TfrxStyles : public QObject
{
    Q_OBJECT
public:
    explicit TfrxStyles(QObject* owner) : QObject(owner) {}

    TfrxStyleItem* Add();
    // The style of that name (letter case ignored), or nullptr.
    TfrxStyleItem* Find(const QString& name) const;
    int Count() const { return int(FItems.size()); }

private:
    QList<TfrxStyleItem*> FItems;
};
