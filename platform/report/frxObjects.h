#pragma once

#include <QFont>
#include <QObject>

#include "platform/report/frxTypes.h"

// Anything placed in a report: a name and a box in screen units, relative to
// what holds it (a band's objects to the band, a page's bands to the page's
// printable area).
class TfrxComponent : public QObject
{
    Q_OBJECT
public:
    explicit TfrxComponent(QObject* owner) : QObject(owner) {}

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }

    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};

// A text object. Its text may hold the expressions [PAGE#], [TotalPages#]
// and [<DataSet>."<Field>"], replaced when the report is prepared.
class TfrxMemoView : public TfrxComponent
{
    Q_OBJECT
public:
    explicit TfrxMemoView(QObject* owner);

    QString Text;
    TfrxHAlign HAlign = haLeft;
    TfrxVAlign VAlign = vaTop;
    TfrxAlign Align = baNone;
    bool AutoWidth = false; // the width follows the text, on one line
    bool WordWrap = true;
    TfrxStretchMode StretchMode = smDontStretch;
    // The page's font while ParentFont is true; SetFont turns it off.
    QFont Font;
    bool ParentFont = true;
    TfrxFrame Frame;
    // A style of the report's style sheet: when it names one, its font and
    // frame replace the object's own.
    QString Style;
    double GapX = 2; // inner space left and right
    double GapY = 1; // inner space above and below

    void SetFont(const QFont& font)
    {
        Font = font;
        ParentFont = false;
    }
};
